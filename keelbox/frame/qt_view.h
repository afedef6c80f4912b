#pragma once
// The view of the library on Qt: message boxes, the progress list of the transfer window and
// the library's small windows.

#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include "keelbox/frame/view.h"

namespace keelbox {

// Adds a line to a progress list in its colour, scrolls to it and lets pending window
// messages run.
void AppendProgressLine(QListWidget* list, const std::string& text);

class QtView : public View {
public:
    // parent: the window boxes belong to; progress: the transfer window's list, when open.
    explicit QtView(QWidget* parent = nullptr, QListWidget* progress = nullptr)
        : parent_(parent), progress_(progress) {}

    void SetProgressList(QListWidget* progress) { progress_ = progress; }
    void SetTopMost(bool topMost) override { topMost_ = topMost; }

    void ShowMessageBox(const std::string& text, MessageIcon icon) override;
    void ShowNotice(const std::string& text, MessageIcon icon) override;
    void AddProgressLine(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void ShowErrorList(const std::filesystem::path& errorLog) override;
    bool RunPasswordPrompt(PasswordPrompt& prompt) override;

private:
    QPointer<QWidget> parent_;
    QPointer<QListWidget> progress_;
    bool topMost_ = false;
};

}  // namespace keelbox
