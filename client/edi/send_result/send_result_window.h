#pragma once
// TfmSendResult, the send-result window: the recent sends of the list "RptEDI" in a grid, the
// detail panel of the selected line, the list's time on the status line, and " 재수신" that
// fetches a fresh list through the library (shown the next time the window opens).

#include <QDialog>
#include <functional>

#include "client/edi/send_result/send_result.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

namespace wardbank {

class SendResultModel;
class TUnclearSendsPanel;

class TfmSendResult : public QDialog {
    Q_OBJECT
public:
    // resultFolder: the result folder of the communication settings. resultReceive fetches
    // the list through the library (EdiResultReceive) and tells whether it succeeded.
    TfmSendResult(const TDM1& data, MessageService& messages, QString resultFolder,
                  std::function<bool()> resultReceive, QWidget* parent = nullptr);
    ~TfmSendResult() override;

    const TSendResultInquiry& Inquiry() const { return inquiry_; }

    // Beside the list: the batches whose last send may or may not have reached the bank, for
    // the office to record which arrived. Nothing is added when there are none.
    void ShowUnclearSends(TDM1& data, MessageService& messages);
    TUnclearSendsPanel* UnclearPanel() const { return unclear_; }

    // The first activation loads the list; later ones change nothing.
    void FormActivate();
    // Reads the list file into the grid, the detail panel and the status line.
    void LoadList();
    void BtnReReceiveClick();
    void BtnCloseClick() { close(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLine(int row);

    TSendResultInquiry inquiry_;
    QHBoxLayout* outer_;
    TUnclearSendsPanel* unclear_ = nullptr;
    bool activated_ = false;
    bool loaded_ = false;
    SendResultModel* model_;
    QTableView* grid_;
    QLabel* count_;
    QLabel* work_;
    QLabel* recv_id_;
    QLabel* recv_name_;
    QLabel* recv_cnt_;
    QLabel* data_cnt_;
    QLabel* data_size_;
    QLabel* state_;
    QLabel* status_;
};

}  // namespace wardbank
