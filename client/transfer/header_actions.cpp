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

std::optional<THoldChange> HoldChange(int state) {
    if (state == kStateReady)
        return THoldChange{Text("\"송신대기\"를 \"송신불가\"로 변환하시겠습니까?"), kStateHeld};
    if (state == kStateHeld)
        return THoldChange{Text("\"송신불가\"를 \"송신대기\"로 변환하시겠습니까?"), kStateReady};
    return std::nullopt;
}

bool SetHeaderState(TDM1& data, const THeaderTables& tables, int aptId, int state,
                    QString* detail) {
    QSqlDatabase db = data.Database();
    StoreTransaction tx(db);
    const bool ok =
        tx.Active() &&
        RunStatement(db, QStringLiteral("UPDATE %1 SET State = ? WHERE AptID = ?").arg(tables.rows),
                     {state, aptId}, detail) &&
        RunStatement(db,
                     QStringLiteral("UPDATE %1 SET State = ? WHERE AptID = ?").arg(tables.header),
                     {state, aptId}, detail) &&
        tx.Commit();
    if (!ok && detail) *detail += tx.Error();
    return ok;
}

bool DeleteHeaders(const TransferContext& context, const THeaderTables& tables,
                   const QString& caption, const std::vector<int>& aptIds, QString* detail) {
    if (aptIds.size() > 1)
        context.messages.ShowWaitProgress(Text("자료 삭제 처리 중..."), 0, int(aptIds.size()),
                                          false);
    else
        context.messages.ShowWaitMessage(Text("자료 삭제 처리 중..."));
    QSqlDatabase db = context.data.Database();
    QStringList lines;
    StoreTransaction tx(db);
    bool ok = tx.Active();
    for (int aptId : aptIds) {
        if (!ok) break;
        QSqlQuery header(db);
        ok = RunStatement(header,
                          QStringLiteral("SELECT * FROM %1 WHERE AptID = ?").arg(tables.header),
                          {aptId}, detail);
        if (ok && header.next()) lines << DeletionLogLine(caption, header.record());
        ok = ok &&
             RunStatement(db, QStringLiteral("DELETE FROM %1 WHERE AptID = ?").arg(tables.rows),
                          {aptId}, detail) &&
             RunStatement(db, QStringLiteral("DELETE FROM %1 WHERE AptID = ?").arg(tables.header),
                          {aptId}, detail);
        if (aptIds.size() > 1) context.messages.StepWaitProgress();
    }
    ok = ok && tx.Commit();
    if (!ok) {
        tx.Rollback();
        if (detail) *detail += tx.Error();
        return false;
    }
    for (const QString& line : lines)
        context.Log(line);
    return true;
}

bool ConfirmHeaderDeletion(MessageService& messages, int count) {
    return messages.AskYesNo(Text("선택된 %1개의 자료를 삭제하시겠습니까?").arg(count), false) &&
           messages.AskYesNo(
               Text("한번 삭제된 자료는 다시 복구할 수 없습니다.\r\r정말 삭제하시겠습니까?"),
               false);
}

}  // namespace wardbank
