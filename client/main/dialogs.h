#pragma once
// The small fixed dialogs of the main window: the about box and the start-up wait window.

#include <QDialog>

namespace wardbank {

// TfmAbout: the application icon, "누리은행 아파트뱅킹 서비스" and the "  확 인" button.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
};

// TFmWait: shown while the main window and the data module are created.
class TFmWait : public QDialog {
    Q_OBJECT
public:
    explicit TFmWait(QWidget* parent = nullptr);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int frame_ = 0;
};

}  // namespace wardbank
