#pragma once
// The transfer window: the progress list, the animations, the progress bar, "시 작", "종 료",
// "수신조건>>" and the receive-conditions panel, bound to a TransferRun; and the small
// file-transfer window shown while a file moves.

#include <QDialog>
#include <memory>

#include "keelbox/flows/transfer_run.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;

namespace keelbox {

class QtView;

// The window shown while one file is sent or received, with its "취소" button.
class FileTransferWindow : public QDialog {
public:
    FileTransferWindow(QWidget* parent, std::function<void()> cancel);
    void Begin(bool sending, std::uint64_t total);
    void Progress(std::uint64_t done, std::uint64_t total);

    QProgressBar* Bar() const { return bar_; }
    QLabel* PercentLabel() const { return percent_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    QLabel* caption_;
    QLabel* animation_;
    QProgressBar* bar_;
    QLabel* percent_;
    QPushButton* cancel_;
};

// The date and time fields of one end of the period.
struct PeriodFields {
    QSpinBox* year;
    QSpinBox* month;
    QSpinBox* day;
    QSpinBox* hour;
    QSpinBox* minute;
};

class TransferDialog : public QDialog, public TransferDisplay {
public:
    // view: the view of the call, which then writes into this window's progress list.
    TransferDialog(OpKind kind, CallContext& context, QtView* view, TransferServices services,
                   QWidget* parent = nullptr);
    ~TransferDialog() override;

    // Opens the window and runs it until it closes. overrides replace the default period,
    // partner ID and document name. False when the window closed unused because the link is
    // not configured.
    bool RunModal(const ReceiveConditions* overrides = nullptr);

    TransferRun& Run() { return *run_; }

    QListWidget* ProgressList() const { return progress_; }
    QProgressBar* ProgressBar() const { return bar_; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* CloseButton() const { return close_; }
    QPushButton* ConditionsButton() const { return conditions_; }
    QWidget* ConditionsPanel() const { return panel_; }
    QCheckBox* PeriodSwitch() const { return period_; }
    const PeriodFields& FromFields() const { return from_; }
    const PeriodFields& ToFields() const { return to_; }
    QLineEdit* PartnerField() const { return partner_; }
    QLineEdit* DocumentField() const { return document_; }
    QComboBox* StatusChoiceBox() const { return status_; }
    FileTransferWindow* FileWindow() const { return fileWindow_; }

    // TransferDisplay
    void Percent(int percent) override;
    void FileTransferBegin(bool sending, std::uint64_t total) override;
    void FileTransferProgress(std::uint64_t done, std::uint64_t total) override;
    void FileTransferEnd() override;
    void Pump() override;
    void RunAnimations(bool playing) override;
    void RunCentreAnimation(bool playing) override;
    void EnableStart(bool enabled) override;
    void EnableClose(bool enabled) override;
    void EnableConditionsButton(bool enabled) override;
    void ShowDeliveryResults(const std::filesystem::path& resultDir) override;
    bool OpenUserSettings() override;
    void ShowNoticeFile(const std::filesystem::path& file) override;
    std::optional<std::string> AskOneTimePassword(const std::string& challenge) override;
    void CloseWindow() override;
    void Beep() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Keeps the pointer inside the window while it is confined.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    QWidget* BuildProgressSide();
    QWidget* BuildConditionsPanel();
    PeriodFields BuildPeriodRow(QWidget* panel, const QString& caption, QGridLayout* grid, int row);
    void LoadConditions();
    void TakeConditions();
    void ShowConditions(bool shown);
    void OnStart();
    void OnCloseButton();
    void StepAnimations();

    std::unique_ptr<TransferRun> run_;
    QtView* view_;
    CallContext& context_;  // the call's settings, for the user-settings window
    bool topMost_ = false;
    bool confinePointer_ = false;  // "MOUSEFIXCHECK" with the window on top, until the run ends
    bool leaving_ = false;
    QListWidget* progress_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* left_ = nullptr;
    QLabel* centre_ = nullptr;
    QLabel* right_ = nullptr;
    QTimer* animationTimer_ = nullptr;
    bool animating_ = false;
    bool centreAnimating_ = false;
    int animationFrame_ = 0;
    QPushButton* start_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* conditions_ = nullptr;
    QWidget* panel_ = nullptr;
    QCheckBox* period_ = nullptr;
    PeriodFields from_{};
    PeriodFields to_{};
    QLineEdit* partner_ = nullptr;
    QLineEdit* document_ = nullptr;
    QComboBox* status_ = nullptr;
    FileTransferWindow* fileWindow_ = nullptr;
};

// What the exports of transfer runs do inside the frame: the window of the kind over the
// call's settings, run to its end. Nothing when the window could not be made.
struct TransferOutcome {
    int sendResult;
    int receiveResult;
};
std::optional<TransferOutcome> RunTransferWindow(CallContext& context, OpKind kind,
                                                 TransferServices services,
                                                 const ReceiveConditions* overrides = nullptr);

}  // namespace keelbox
