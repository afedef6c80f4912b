#pragma once
// TfmEdi, the transfer window over EdiTransfer, and TfrmRmtRcvRpt, the summary of bank-made
// data received.

#include <QDialog>
#include <memory>

#include "client/edi/edi_transfer.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace wardbank {

class TfmEdi : public QDialog {
    Q_OBJECT
public:
    TfmEdi(TransferContext context, EdiCalls* calls, TPaths paths, QString loginId, bool faultMode,
           int mode, QWidget* parent = nullptr);
    ~TfmEdi() override;

    EdiTransfer& Flow() { return flow_; }
    QTableWidget* Grid() const { return grid_; }
    QLabel* TitleLabel() const { return title_; }
    QLabel* CountLabel() const { return count_; }
    QLabel* MsgLabel() const { return msg_; }
    QPushButton* SendButton() const { return btnSend_; }
    QPushButton* StopButton() const { return btnStop_; }
    QPushButton* ExitButton() const { return btnExit_; }

    // Tests may replace the summary window with their own observer.
    std::function<void(const TBankMadeSummary&)> showSummary;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Redraw();
    void RefreshCount();

    EdiTransfer flow_;
    bool started_ = false;
    QLabel* title_;
    QLabel* count_;
    QTableWidget* grid_;
    QLabel* msg_;
    QPushButton* btnSend_;
    QPushButton* btnStop_;
    QPushButton* btnExit_;
};

// "이체의뢰자료 수신결과 내역": rows and amount of the bank-made data just received.
class TfrmRmtRcvRpt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRmtRcvRpt(const TBankMadeSummary& summary, QWidget* parent = nullptr);
};

}  // namespace wardbank
