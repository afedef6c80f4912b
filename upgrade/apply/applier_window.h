#pragma once
// The applier's small window: a status line and a progress bar. A right click offers the
// About box.

#include <QWidget>

#include "upgrade/apply/applier.h"

class QLabel;
class QProgressBar;

namespace patchapply {

class ApplierWindow : public QWidget, public ApplierView {
    Q_OBJECT

public:
    explicit ApplierWindow(QWidget* parent = nullptr);

    void SetProgress(int percent) override;
    void SetStatus(const std::string& text) override;
    void Message(const std::string& text) override;

private:
    void ShowAbout();

    QProgressBar* progress_;
    QLabel* status_;
};

// A message box, or with WARDBANK_AUTOQUIT_MS set (an unattended run) a line on the standard
// error stream.
void ShowMessage(QWidget* parent, const QString& text);

}  // namespace patchapply
