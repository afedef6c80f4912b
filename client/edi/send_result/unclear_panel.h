#pragma once
// The batches whose last send may or may not have reached the bank, beside the delivery list
// of the send-result window: the office compares them with the list (or asks the bank) and
// records for each whether it arrived ("도착함") or not ("도착 안 함").

#include <QGroupBox>

#include "client/edi/send_journal.h"

class QPushButton;
class QTableWidget;

namespace wardbank {

class MessageService;

class TUnclearSendsPanel : public QGroupBox {
    Q_OBJECT
public:
    TUnclearSendsPanel(TDM1& data, MessageService& messages, QWidget* parent = nullptr);

    // Reads the open batches again; false when there are none.
    bool Reload();
    QTableWidget* Grid() const { return grid_; }
    QPushButton* DeliveredButton() const { return delivered_; }
    QPushButton* NotDeliveredButton() const { return not_delivered_; }

    // Records the answer for the selected batch after asking.
    void Resolve(bool delivered);

signals:
    // A batch was resolved; the last one leaves the panel empty.
    void resolved();

private:
    TDM1& data_;
    MessageService& messages_;
    std::vector<TUnclearBatch> batches_;
    QTableWidget* grid_;
    QPushButton* delivered_;
    QPushButton* not_delivered_;
};

}  // namespace wardbank
