/*
 * Guards hand changes to batches against sends that may already have reached the bank, and against
 * sends another desk has claimed. BatchesWithOpenSend reads each batch's newest SendJournal state,
 * and MayChangeBatches turns a non-empty answer into the refusal box. HoldBatchesForChange runs
 * inside the caller's transaction. It touches each Apt1 header row in ascending AptID order, then
 * looks for a SendClaim row, and stops at the first claimed batch.
 */
#include "client/transfer/send_guard.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

#include "client/main/message_service.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

std::vector<int> BatchesWithOpenSend(TDM1& data, const std::vector<int>& aptIds, QString* error) {
    if (aptIds.empty()) return {};
    // No journal yet: nothing was ever sent from this database. Unknown: look, and fail there.
    if (data.HasTable(QString::fromLatin1(kSendJournalTable)) == false) return {};
    std::vector<int> open;
    QSqlQuery q(data.Database());
    for (int id : aptIds) {
        // A failed read counts the batch as open and leaves the store's words in error; when
        // several reads fail, only the last message remains.
        if (!RunStatement(q,
                          QStringLiteral("SELECT State FROM SendJournal WHERE AptID = ? ORDER BY "
                                         "Id DESC LIMIT 1"),
                          {id}, error)) {
            open.push_back(id);
            continue;
        }
        // A batch with no journal row stays out. Only the newest row by Id decides, so an older
        // "sending" row followed by a row in any other state is not open.
        if (q.next()) {
            const QString state = q.value(0).toString();
            if (state == QLatin1String("sending") || state == QLatin1String("unclear"))
                open.push_back(id);
        }
        q.finish();
    }
    return open;
}

QString OpenSendRefusal(const std::vector<int>& aptIds) {
    QStringList ids;
    for (int id : aptIds)
        ids << QString::number(id);
    return QStringLiteral(
               "자료번호 %1은(는) 지난 송신이 은행에 도착했는지 아직 확인되지 않은 "
               "자료입니다.\r\r두 번 출금되지 않도록 이 자료는 보류, 해제, 수정, 삭제, 복사하거나 "
               "이체자료를 바꿀 수 없습니다. 먼저 송신결과 조회 화면(또는 wardbank-cli "
               "resolve)에서 은행 도착 여부를 \"도착함\" 또는 \"도착 안 함\"으로 "
               "정리하십시오.")
        .arg(ids.join(QStringLiteral(", ")));
}

bool MayChangeBatches(TDM1& data, MessageService& messages, const std::vector<int>& aptIds) {
    // No error pointer is passed, so a read failure shows only as that batch being named in the
    // refusal.
    const std::vector<int> open = BatchesWithOpenSend(data, aptIds);
    if (open.empty()) return true;
    messages.InfoBox(OpenSendRefusal(open));
    return false;
}

QString HeldElsewhereMessage(int aptId, const QString& desk) {
    return QStringLiteral(
               "자료번호 %1은(는) 다른 자리(%2)에서 송신하고 있거나 송신 결과를 확인할 "
               "자료입니다.")
        .arg(aptId)
        .arg(desk);
}

TChangeOutcome HoldBatchesForChange(TDM1& data, std::vector<int> aptIds, QString* detail) {
    // The same order as a send's claims, so the two never wait on each other.
    std::sort(aptIds.begin(), aptIds.end());
    // Only a definite false skips the claim lookup; an undetermined answer goes on, and an
    // unreadable table then fails at the SELECT below.
    const bool claims = data.HasTable(QString::fromLatin1(kSendClaimTable)) != false;
    for (int id : aptIds) {
        // Setting State to itself changes no value, but the update still locks the header row
        // until the transaction ends.
        if (!RunChange(data.Database(),
                       QStringLiteral("UPDATE Apt1 SET State = State WHERE AptID = ?"), {id},
                       detail))
            return TChangeOutcome::Failed;
        if (!claims) continue;
        QSqlQuery q(data.Database());
        if (!RunStatement(q, QStringLiteral("SELECT Desk FROM SendClaim WHERE AptID = ?"), {id},
                          detail))
            return TChangeOutcome::Failed;
        // The first claimed batch ends the loop; headers already touched stay locked until the
        // caller commits or rolls back.
        if (q.next()) {
            if (detail) *detail = HeldElsewhereMessage(id, q.value(0).toString());
            return TChangeOutcome::HeldElsewhere;
        }
    }
    return TChangeOutcome::Done;
}

QString ChangedElsewhereMessage() {
    return QStringLiteral(
        "다른 자리에서 이 자료를 먼저 바꾸었습니다. 겹쳐 쓰지 않고 바뀐 내용을 다시 "
        "읽었습니다.\r\r화면의 내용을 확인한 뒤 다시 하십시오.");
}

// detail is shown only for HeldElsewhere, where HoldBatchesForChange filled it with
// HeldElsewhereMessage.
bool TellChangeRefused(MessageService& messages, TChangeOutcome outcome, const QString& detail) {
    if (outcome == TChangeOutcome::ChangedElsewhere) {
        messages.InfoBox(ChangedElsewhereMessage());
        return true;
    }
    if (outcome == TChangeOutcome::HeldElsewhere) {
        messages.InfoBox(detail);
        return true;
    }
    return false;
}

}  // namespace wardbank
