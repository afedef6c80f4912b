/*
 * Shows the batches that UnclearBatches finds in the data module and lets the office record, for
 * the selected one, whether it reached the bank. The constructor builds a read-only five-column
 * grid and two buttons, then fills them through Reload. Each button calls Resolve with its own
 * answer: Resolve asks first, writes the answer through SendJournal, reports the outcome, reloads
 * the grid and emits resolved. batches_ keeps the batches in grid order, so a grid row is also an
 * index into it.
 */
#include "client/edi/send_result/unclear_panel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/main/message_service.h"
#include "client/transfer/grid_columns.h"
#include "client/transfer/money.h"

namespace wardbank {

namespace {

// Count and amount hold grouped numbers: KeepNumbersWhole is given these two columns, and Reload
// right-aligns them.
constexpr int kCountColumn = 2, kAmountColumn = 3;

// Vertical centring is always added to the given horizontal alignment; the grid takes ownership of
// the item once it is set.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignHCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

}  // namespace

TUnclearSendsPanel::TUnclearSendsPanel(TDM1& data, MessageService& messages, QWidget* parent)
    : QGroupBox(QStringLiteral("도착 확인이 필요한 송신 자료"), parent),
      data_(data),
      messages_(messages) {
    setObjectName(QStringLiteral("UnclearPanel"));
    grid_ = new QTableWidget(0, 5, this);
    grid_->setObjectName(QStringLiteral("UnclearGrid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("자료번호"), QStringLiteral("이체일자"),
                                      QStringLiteral("건수"), QStringLiteral("금액"),
                                      QStringLiteral("송신 시각")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    KeepNumbersWhole(grid_, {kCountColumn, kAmountColumn});
    delivered_ = new QPushButton(QStringLiteral("도착함"), this);
    delivered_->setObjectName(QStringLiteral("BtnDelivered"));
    // Neither button becomes the default when it gets focus, so pressing Enter cannot record an
    // answer by accident.
    delivered_->setAutoDefault(false);
    not_delivered_ = new QPushButton(QStringLiteral("도착 안 함"), this);
    not_delivered_->setObjectName(QStringLiteral("BtnNotDelivered"));
    not_delivered_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(delivered_);
    buttons->addWidget(not_delivered_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    connect(delivered_, &QPushButton::clicked, this, [this] { Resolve(true); });
    connect(not_delivered_, &QPushButton::clicked, this, [this] { Resolve(false); });
    // Called last, because Reload enables or disables the buttons and so needs them to exist.
    Reload();
}

// setRowCount trims leftover rows when the list shrinks, and setItem replaces the old cells, so
// every reload shows exactly the current batches.
bool TUnclearSendsPanel::Reload() {
    batches_ = UnclearBatches(data_);
    grid_->setRowCount(int(batches_.size()));
    for (int r = 0; r < int(batches_.size()); ++r) {
        const TUnclearBatch& b = batches_[r];
        grid_->setItem(r, 0, Cell(QString::number(b.entry.aptId)));
        // A batch whose record no longer exists has no transfer date, so the cell shows a
        // deleted-data note instead.
        grid_->setItem(r, 1, Cell(b.exists ? b.icheDate : QStringLiteral("(삭제된 자료)")));
        grid_->setItem(r, kCountColumn, Cell(GroupedNumber(b.rows), Qt::AlignRight));
        grid_->setItem(r, kAmountColumn, Cell(GroupedNumber(b.amount), Qt::AlignRight));
        grid_->setItem(r, 4, Cell(b.entry.time));
    }
    // Selecting the first row gives the buttons a row to act on without a click in the grid.
    if (!batches_.empty()) grid_->selectRow(0);
    delivered_->setEnabled(!batches_.empty());
    not_delivered_->setEnabled(!batches_.empty());
    return !batches_.empty();
}

void TUnclearSendsPanel::Resolve(bool delivered) {
    const int row = grid_->currentRow();
    // currentRow is -1 when nothing is chosen, and a row past batches_ would index out of range.
    if (row < 0 || row >= int(batches_.size())) return;
    const int aptId = batches_[row].entry.aptId;
    // The question defaults to No, so an answer is recorded only when the user confirms it.
    if (!messages_.AskYesNo(ResolveQuestion(aptId, delivered), false)) return;
    QString error;
    bool gone = false;
    if (!SendJournal(data_).Resolve(aptId, delivered, QDateTime::currentDateTime(), &error,
                                    &gone)) {
        messages_.ErrorBox(error);
        return;
    }
    // gone is passed on, so the note can say more when the journal reports the batch is gone.
    messages_.InfoBox(ResolvedNote(aptId, delivered, gone));
    // Reloading before the signal lets listeners see the panel already updated, and empty after
    // the last batch.
    Reload();
    emit resolved();
}

}  // namespace wardbank
