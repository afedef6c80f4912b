/*
 * Drives the detail window of one batch, the Apt1 row aptId and its Apt2 rows, through the shared
 * row model rows_, which gets the table, the batch id, the amount limit and callbacks for bank
 * validity, the change check and holding the batch. The window is either browsing or editing, and
 * editing_ gates most actions: while editing only save and cancel are offered. Save stores one
 * amount through rows_ and, in continuous mode, moves on to edit the next row. Close recounts rows
 * and money of a batch not yet sent and writes the totals and new state to Apt1 in one
 * transaction.
 */
#include "client/transfer/batch_detail.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>

#include "client/data/schema.h"
#include "client/data/store_transaction.h"
#include "client/transfer/account_check.h"
#include "client/transfer/money.h"
#include "client/transfer/row_conversion.h"
#include "client/transfer/send_guard.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

// rows_ gets callbacks rather than values, so the change check and the hold are run whenever the
// row model calls them.
BatchDetail::BatchDetail(TransferContext context, int aptId, qint64 amountLimit)
    : ctx_(context),
      apt_id_(aptId),
      rows_(context, {QStringLiteral("Apt2"), aptId, QString(), amountLimit,
                      // Every bank the batch may carry counts, not only the client bank.
                      [data = &context.data](const QString& code) {
                          return !code.isEmpty() && !data->BankName(code).isNull();
                      },
                      [this] { return MayChange(); },
                      [this](QString* detail) {
                          return HoldBatchesForChange(ctx_.data, {apt_id_}, detail);
                      }}) {}

void BatchDetail::Open(TDetailSort sort) {
    caption_ = Text("아파트뱅킹-이체자료");
    QSqlQuery q(ctx_.data.Database());
    // The caption falls back to the plain text when the batch or its name is missing; the name is
    // that of the first UserCode row by Rec whose APID equals the batch's GiganID.
    if (RunStatement(q, QStringLiteral("SELECT GiganID FROM Apt1 WHERE AptID = ?"), {apt_id_},
                     nullptr) &&
        q.next()) {
        QSqlQuery inst(ctx_.data.Database());
        if (RunStatement(inst,
                         QStringLiteral("SELECT Name FROM UserCode WHERE APID = ? ORDER BY Rec "
                                        "LIMIT 1"),
                         {q.value(0).toString()}, nullptr) &&
            inst.next())
            caption_ = Text("아파트뱅킹-") + inst.value(0).toString() + Text(" 이체자료");
    }
    rows_.SetCaption(caption_);
    rows_.SetSortQuietly(sort);
    // Opening always starts in the browsing state.
    editing_ = false;
    rows_.Load(std::nullopt);
}

void BatchDetail::SetCurrentIndex(int index) {
    // Moving the current row is ignored while editing, so the pending amount stays with its row.
    if (!editing_) rows_.SetCurrentIndex(index);
}

TDetailButtons BatchDetail::Buttons() const {
    TDetailButtons b;
    if (editing_) {
        b.save = b.cancel = b.amountEditor = true;
        return b;
    }
    b.grid = b.edit = b.del = b.search = b.sort = b.close = true;
    if (Rows().empty()) b.edit = b.del = b.search = b.sort = false;
    const TDetailRow* row = Current();
    // Edit is offered only for a current row below kStateSent, and failed only for one above it.
    b.edit = row && row->State < kStateSent;
    b.failed = row && row->State > kStateSent;
    return b;
}

QString BatchDetail::ResultName(const TDetailRow& row) const {
    // Each ResultID is looked up once and then served from result_names_.
    auto it = result_names_.find(row.ResultID);
    if (it == result_names_.end())
        it = result_names_.emplace(row.ResultID, ctx_.data.ResultCodeName(row.ResultID)).first;
    return it->second;
}

QString BatchDetail::BankName(const TDetailRow& row) const {
    // The batch list restricts the bank lookup to the client bank's own code while its
    // detail window is open.
    return row.BankCode == QLatin1String(kOwnBankCode) ? ctx_.data.BankName(row.BankCode)
                                                       : QString();
}

void BatchDetail::Edit() {
    // Buttons().edit requires a current row, so row is not null below; a row past kStateReady gets
    // a message, and MayChange may still refuse.
    if (!Buttons().edit) return;
    ClearSelection();
    const TDetailRow* row = Current();
    if (row->State > kStateReady) {
        ctx_.messages.InfoBox(Text("송수신이 완료된 자료는 수정할 수 없습니다."));
        return;
    }
    if (!MayChange()) return;
    editing_ = true;
    pending_amount_ = QString::number(row->IcheMoney);
}

bool BatchDetail::Save() {
    const TDetailRow* row = Current();
    if (!editing_ || !row) return false;
    const auto amount = CheckedAmount(ctx_.messages, pending_amount_, AmountLimit());
    // A rejected amount or a refused change returns false with editing still on, so the user can
    // correct it.
    if (!amount || !MayChange()) return false;
    QString detail;
    const TChangeOutcome outcome = rows_.StoreCurrentAmount(*amount, &detail);
    if (TellChangeRefused(ctx_.messages, outcome, detail)) {
        // What the other desk stored is shown; the edit ends there.
        editing_ = false;
        rows_.Reload();
        return false;
    }
    // Any other outcome that is not Done is logged with its detail and leaves editing on.
    if (outcome != TChangeOutcome::Done) {
        ctx_.Log(caption_ + QStringLiteral(" 저장 실패: ") + detail, true);
        ctx_.messages.InfoBox(QString::fromUtf8(kMissingFieldMessage));
        return false;
    }
    editing_ = false;
    const int next = CurrentIndex() + 1;
    // Continuous mode moves to the next row and starts its edit at once; at the last row editing
    // simply ends.
    if (continuous_ && next < int(Rows().size())) {
        rows_.SetCurrentIndex(next);
        Edit();
    }
    return true;
}

void BatchDetail::Cancel() {
    editing_ = false;
}

void BatchDetail::SetContinuous(bool on) {
    continuous_ = on;
    // Turning continuous mode off also ends an edit in progress, dropping the pending amount.
    if (!on) editing_ = false;
}

// Like SelectAll, ChangeSelectionAmount and SetSort, Delete runs only when Buttons offers it, so
// none of them runs while editing.
void BatchDetail::Delete() {
    if (Buttons().del) rows_.Delete();
}

void BatchDetail::SelectAll() {
    if (Buttons().del) rows_.SelectAll();
}

void BatchDetail::ChangeSelectionAmount() {
    if (Buttons().edit) rows_.ChangeSelectionAmount();
}

void BatchDetail::FindBadAccount() {
    if (!editing_) rows_.FindBadAccount();
}

bool BatchDetail::Search(const TRowSearch& search, bool fromStart) {
    return !editing_ && rows_.Search(search, fromStart);
}

void BatchDetail::SetSort(TDetailSort sort) {
    if (Buttons().sort) rows_.SetSort(sort);
}

TFailedRows BatchDetail::FailedRows() const {
    TFailedRows failed;
    // requested counts every row of the batch, flagged or not.
    failed.requested = int(Rows().size());
    for (const TDetailRow& r : Rows())
        // "IcheYebu <> 'Y'": a row without any flag is not counted as failed.
        if (!r.IcheYebu.isEmpty() && r.IcheYebu != QLatin1String(kFlagTransferred))
            failed.rows.push_back(r);
    return failed;
}

TImportOutcome BatchDetail::Import(const TImportRequest& request, const QString& programFolder) {
    TImportOutcome outcome;
    // While editing, the default outcome is returned untouched; a refused change gives Refused,
    // and a missing import target returns without reloading.
    if (editing_) return outcome;
    if (!MayChange()) {
        outcome.status = TImportStatus::Refused;
        return outcome;
    }
    const auto target =
        BatchImportTarget(ctx_.data, apt_id_, AmountLimit(), caption_, programFolder);
    if (!target) return outcome;
    outcome = ConvertHouseholdFile(ctx_, *target, request.layout, request.file);
    // Clearing the selection and reloading make the window show what the import stored.
    ClearSelection();
    rows_.Reload();
    return outcome;
}

bool BatchDetail::MayChange() {
    return MayChangeBatches(ctx_.data, ctx_.messages, {apt_id_});
}

int BatchDetail::BatchState() const {
    QSqlQuery q(ctx_.data.Database());
    if (RunStatement(q, QStringLiteral("SELECT State FROM Apt1 WHERE AptID = ?"), {apt_id_},
                     nullptr) &&
        q.next())
        return q.value(0).toInt();
    return kStateSent;  // no batch: nothing to recount
}

bool BatchDetail::Close() {
    editing_ = false;
    const int state = BatchState();
    // Batches at kStateSent or later are not recounted; Close still ends any edit and returns
    // true.
    if (state >= kStateSent) return true;
    ctx_.messages.ShowWaitMessage(Text("자료 집계 처리 중..."));
    QString detail;
    StoreTransaction tx(ctx_.data.Database());
    QSqlQuery totals(ctx_.data.Database());
    // One query, two rows: every row of the batch, then those at the client bank and above.
    bool ok = tx.Active() &&
              RunStatement(totals,
                           QStringLiteral("SELECT Count(*) Cnt, Sum(IcheMoney) Won FROM Apt2 "
                                          "WHERE AptID = ? UNION ALL "
                                          "SELECT Count(*) Cnt, Sum(IcheMoney) Won FROM Apt2 "
                                          "WHERE AptID = ? AND BankCode >= ?"),
                           {apt_id_, apt_id_, QString::fromLatin1(kOwnBankCode)}, &detail);
    // Index 0 holds the whole batch, index 1 the rows whose bank code sorts at or above
    // kOwnBankCode; a Sum over no rows reads back as NULL and so as 0.
    qint64 cnt[2] = {0, 0}, won[2] = {0, 0};
    for (int i = 0; ok && i < 2; ++i) {
        ok = totals.next();
        if (ok) {
            cnt[i] = totals.value(0).toLongLong();
            won[i] = totals.value(1).toLongLong();
        }
    }
    // Releases the SELECT before the UPDATE runs inside the same transaction.
    totals.finish();
    int newState = state;
    // Example: a batch below kStateHeld with 3 rows becomes kStateReady; any batch with no rows
    // becomes kStateNoRows; a batch at kStateHeld or above with rows keeps its state.
    if (cnt[0] > 0 && state < kStateHeld) newState = kStateReady;
    if (cnt[0] == 0) newState = kStateNoRows;
    // TotNo and E1TotNo both get the whole count, TotMoney and E1TotMon the whole sum, and E1JunNo
    // and E1JunMon the second row's figures.
    ok = ok &&
         RunStatement(ctx_.data.Database(),
                      QStringLiteral("UPDATE Apt1 SET TotNo = ?, E1TotNo = ?, TotMoney = ?, "
                                     "E1TotMon = ?, E1JunNo = ?, E1JunMon = ?, State = ? "
                                     "WHERE AptID = ?"),
                      {cnt[0], cnt[0], won[0], won[0], cnt[1], won[1], newState, apt_id_}, &detail);
    ok = ok && tx.Commit();
    // Any failing step rolls back, so Apt1 keeps its old totals and state; the wait message is
    // closed before the error box appears.
    if (!ok) {
        tx.Rollback();
        ctx_.Log(caption_ + QStringLiteral(" 자료 집계 실패, 취소됨: ") + detail + tx.Error(),
                 true);
        ctx_.messages.CloseWaitMessage();
        ctx_.messages.ErrorBox(StoreChangeUndoneMessage());
        return false;
    }
    ctx_.messages.CloseWaitMessage();
    return true;
}

}  // namespace wardbank
