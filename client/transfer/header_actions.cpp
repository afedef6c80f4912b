/*
 * Changes a whole header of either the batch or the group tables: hold and release, deletion with
 * a log line, and the messages around them. Each change runs in one StoreTransaction. It first
 * holds the batches involved (only for batch tables), then changes the header only if its State
 * still equals the value read earlier, and Finish commits or rolls back. A State that differs from
 * the one read gives ChangedElsewhere, not Failed.
 */
#include "client/transfer/header_actions.h"

#include <QSqlQuery>

#include "client/data/codes.h"
#include "client/data/store_transaction.h"
#include "client/transfer/deletion_log.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

// Only the ready and held states toggle into each other; any other state gets nothing to offer.
std::optional<THoldChange> HoldChange(int state) {
    if (state == kStateReady)
        return THoldChange{Text("\"송신대기\"를 \"송신불가\"로 변환하시겠습니까?"), kStateHeld};
    if (state == kStateHeld)
        return THoldChange{Text("\"송신불가\"를 \"송신대기\"로 변환하시겠습니까?"), kStateReady};
    return std::nullopt;
}

namespace {

// Inside the change's transaction: holds the batches against a send from another desk (group
// templates are never sent).
TChangeOutcome HoldForChange(TDM1& data, const THeaderTables& tables,
                             const std::vector<THeaderRead>& headers, QString* detail) {
    // The table names are compared, so for group templates nothing is held and the change goes
    // ahead.
    if (tables.header != BatchTables().header) return TChangeOutcome::Done;
    std::vector<int> ids;
    for (const THeaderRead& h : headers)
        ids.push_back(h.aptId);
    return HoldBatchesForChange(data, ids, detail);
}

QVariant StateValue(const THeaderRead& header) {
    // A missing state is bound as a typed null int, and IS NOT DISTINCT FROM makes null match
    // null.
    return header.state ? QVariant(*header.state) : QVariant(QMetaType::fromType<int>());
}

// Ends the transaction of a change: committed when it was done, else rolled back.
TChangeOutcome Finish(StoreTransaction& tx, TChangeOutcome outcome, QString* detail) {
    // A failed commit turns Done into Failed and appends the store's error; every other outcome is
    // rolled back.
    if (outcome == TChangeOutcome::Done && tx.Commit()) return outcome;
    if (outcome == TChangeOutcome::Done) {
        if (detail) *detail += tx.Error();
        outcome = TChangeOutcome::Failed;
    }
    tx.Rollback();
    return outcome;
}

}  // namespace

TChangeOutcome SetHeaderState(TDM1& data, const THeaderTables& tables, const THeaderRead& header,
                              int state, QString* detail) {
    QSqlDatabase db = data.Database();
    StoreTransaction tx(db);
    if (!tx.Active()) {
        if (detail) *detail = tx.Error();
        return TChangeOutcome::Failed;
    }
    TChangeOutcome outcome = HoldForChange(data, tables, {header}, detail);
    if (outcome == TChangeOutcome::Done) {
        // Zero rows updated means another desk changed the state or removed the header since it
        // was read.
        const std::optional<int> changed = RunChange(
            db,
            QStringLiteral("UPDATE %1 SET State = ? WHERE AptID = ? AND State IS NOT DISTINCT "
                           "FROM ?")
                .arg(tables.header),
            {state, header.aptId, StateValue(header)}, detail);
        outcome = !changed        ? TChangeOutcome::Failed
                  : *changed == 0 ? TChangeOutcome::ChangedElsewhere
                                  : TChangeOutcome::Done;
    }
    // The rows are given the same state only after the header changed, all in the same
    // transaction.
    if (outcome == TChangeOutcome::Done &&
        !RunStatement(db,
                      QStringLiteral("UPDATE %1 SET State = ? WHERE AptID = ?").arg(tables.rows),
                      {state, header.aptId}, detail))
        outcome = TChangeOutcome::Failed;
    return Finish(tx, outcome, detail);
}

TChangeOutcome DeleteHeaders(const TransferContext& context, const THeaderTables& tables,
                             const QString& caption, const std::vector<THeaderRead>& headers,
                             QString* detail) {
    // Several headers show a stepping progress bar and one header a plain message; the message
    // stays open here and TellHeaderChangeNotDone closes it.
    if (headers.size() > 1)
        context.messages.ShowWaitProgress(Text("자료 삭제 처리 중..."), 0, int(headers.size()),
                                          false);
    else
        context.messages.ShowWaitMessage(Text("자료 삭제 처리 중..."));
    QSqlDatabase db = context.data.Database();
    QStringList lines;
    StoreTransaction tx(db);
    if (!tx.Active()) {
        if (detail) *detail = tx.Error();
        return TChangeOutcome::Failed;
    }
    TChangeOutcome outcome = HoldForChange(context.data, tables, headers, detail);
    // The first outcome that is not Done stops the loop, and Finish then rolls back every deletion
    // already made.
    for (const THeaderRead& h : headers) {
        if (outcome != TChangeOutcome::Done) break;
        QSqlQuery header(db);
        if (!RunStatement(header,
                          QStringLiteral("SELECT * FROM %1 WHERE AptID = ? AND State IS NOT "
                                         "DISTINCT FROM ?")
                              .arg(tables.header),
                          {h.aptId, StateValue(h)}, detail)) {
            outcome = TChangeOutcome::Failed;
            break;
        }
        // Gone or in another state since this desk read it: not this desk's to delete.
        if (!header.next()) {
            outcome = TChangeOutcome::ChangedElsewhere;
            break;
        }
        // The log line is taken from the record before the delete, but written only after the
        // commit, so a rolled-back deletion is never logged.
        lines << DeletionLogLine(caption, header.record());
        if (!RunStatement(db, QStringLiteral("DELETE FROM %1 WHERE AptID = ?").arg(tables.rows),
                          {h.aptId}, detail) ||
            !RunStatement(db, QStringLiteral("DELETE FROM %1 WHERE AptID = ?").arg(tables.header),
                          {h.aptId}, detail))
            outcome = TChangeOutcome::Failed;
        if (headers.size() > 1) context.messages.StepWaitProgress();
    }
    outcome = Finish(tx, outcome, detail);
    if (outcome != TChangeOutcome::Done) return outcome;
    for (const QString& line : lines)
        context.Log(line);
    return outcome;
}

void TellHeaderChangeNotDone(MessageService& messages, TChangeOutcome outcome,
                             const QString& detail, const std::function<void()>& reportUndone) {
    messages.CloseWaitMessage();
    // Only Failed uses the caller's report; refused outcomes such as ChangedElsewhere go to
    // TellChangeRefused with the detail.
    if (outcome == TChangeOutcome::Failed)
        reportUndone();
    else
        TellChangeRefused(messages, outcome, detail);
}

bool ConfirmHeaderDeletion(MessageService& messages, int count) {
    // Both questions must be answered yes; the second warns that deleted data cannot be recovered.
    return messages.AskYesNo(Text("선택된 %1개의 자료를 삭제하시겠습니까?").arg(count), false) &&
           messages.AskYesNo(
               Text("한번 삭제된 자료는 다시 복구할 수 없습니다.\r\r정말 삭제하시겠습니까?"),
               false);
}

}  // namespace wardbank
