/*
 * Keeps in the store a journal of send attempts for each batch, a record of applied received
 * documents by digest, and claims that let one desk at a time send a batch. Ready creates the
 * tables on first use. Claim locks the header rows and takes claims in one transaction, Begin
 * records 'sending' with the document's digest, and Close appends the outcome, dropping the claim
 * except for unclear or sending. A batch's state is its newest entry, and entries still sending or
 * unclear are open until RecoverInterrupted or Resolve moves them on; Resolve also sets the Apt1
 * and Apt2 states. The rest builds the messages for the user.
 */
#include "client/edi/send_journal.h"

#include <pwd.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSysInfo>
#include <algorithm>

#include "client/data/codes.h"
#include "client/data/data_module.h"
#include "client/data/store_engine.h"
#include "client/data/store_transaction.h"
#include "client/main/message_service.h"
#include "client/transfer/send_guard.h"
#include "client/transfer/sql_steps.h"

namespace wardbank {

namespace {

// Ordered as TJournalState: a state's integer is its index here, and the text is what the State
// column stores.
constexpr const char* kNames[] = {"sending", "sent",      "failed",
                                  "unclear", "delivered", "not delivered"};

// Journal times are text to the second.
QString Stamp(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Example: batches 3 and 7 give "3, 7".
QString IdText(const std::vector<int>& batches) {
    QStringList ids;
    for (int id : batches)
        ids << QString::number(id);
    return ids.join(QStringLiteral(", "));
}

// The last entry of each batch; the state of a batch is its last entry.
const QString kLastEntries = QStringLiteral(
    "SELECT j.AptID, j.Digest, j.Time, j.State FROM SendJournal j JOIN (SELECT AptID, MAX(Id) "
    "AS Id FROM SendJournal GROUP BY AptID) l ON l.Id = j.Id");

}  // namespace

QString JournalStateName(TJournalState state) {
    return QString::fromLatin1(kNames[int(state)]);
}

// An unknown name gives nullopt, and OpenEntries reads such an entry as unclear.
std::optional<TJournalState> JournalStateFromName(const QString& name) {
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (name == QLatin1String(kNames[i])) return TJournalState(i);
    return std::nullopt;
}

// Lowercase hex of the SHA-256, 64 characters; ReceivedJournal is keyed by it.
QString DocumentDigest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

SendJournal::SendJournal(TDM1& data, QString desk) : data_(data), desk_(std::move(desk)) {}

// Falls back from USER to USERNAME to the account of the process's user id; the desk is user@host,
// so one user on two machines is two desks.
QString SendJournal::ThisDesk() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    // A run from a scheduler or a service may have no user in its environment.
    if (user.isEmpty())
        if (const passwd* account = ::getpwuid(::getuid()))
            user = QString::fromLocal8Bit(account->pw_name);
    return user + u'@' + QSysInfo::machineHostName();
}

// Empty both when nobody holds the batch and when the query fails.
QString SendJournal::ClaimHolder(int aptId) {
    QSqlQuery q(data_.Database());
    if (!RunStatement(q, QStringLiteral("SELECT Desk FROM SendClaim WHERE AptID = ?"), {aptId},
                      nullptr) ||
        !q.next())
        return {};
    return q.value(0).toString();
}

bool SendJournal::Ready(QString* error) {
    // Cached only once every statement has succeeded, so a failure lets a later call try again;
    // the chain stops at the first failing statement, whose error is left in error.
    if (ready_) return true;
    QSqlDatabase db = data_.Database();
    ready_ = RunStatement(db,
                          QStringLiteral("CREATE TABLE IF NOT EXISTS SendJournal (Id %1, AptID "
                                         "INTEGER NOT NULL, Digest TEXT, Time TEXT NOT NULL, "
                                         "State TEXT NOT NULL)")
                              .arg(AutoNumberKey(db)),
                          {}, error) &&
             RunStatement(db,
                          QStringLiteral("CREATE INDEX IF NOT EXISTS SendJournalBatch ON "
                                         "SendJournal (AptID, Id)"),
                          {}, error) &&
             RunStatement(db,
                          QStringLiteral("CREATE TABLE IF NOT EXISTS ReceivedJournal (Digest TEXT "
                                         "PRIMARY KEY, Name TEXT, Time TEXT NOT NULL)"),
                          {}, error) &&
             // One desk's claim on a batch it is sending; the key lets only one desk have it.
             RunStatement(db,
                          QStringLiteral("CREATE TABLE IF NOT EXISTS SendClaim (AptID INTEGER "
                                         "PRIMARY KEY, Desk TEXT NOT NULL, Time TEXT NOT NULL)"),
                          {}, error);
    return ready_;
}

bool SendJournal::ClaimOne(int aptId, const QDateTime& time, QString* error) {
    // RunChange gives the affected row count, or nothing on a store error. One row added is a new
    // claim; none means the batch was already claimed, which counts only when this desk holds it,
    // so a repeated claim by the same desk succeeds. False with failure empty means another desk
    // holds it.
    const std::optional<int> added = RunChange(
        data_.Database(),
        QStringLiteral("INSERT INTO SendClaim (AptID, Desk, Time) VALUES (?, ?, ?) ON CONFLICT "
                       "(AptID) DO NOTHING"),
        {aptId, desk_, Stamp(time)}, error);
    if (!added) return false;
    return *added == 1 || ClaimHolder(aptId) == desk_;
}

std::optional<std::vector<int>> SendJournal::Claim(const std::vector<int>& batches,
                                                   const QDateTime& time,
                                                   std::vector<THeldBatch>* heldElsewhere,
                                                   QString* error) {
    if (!Ready(error)) return std::nullopt;
    std::vector<int> order = batches;
    // One order for every desk, so two desks holding header rows never wait on each other.
    std::sort(order.begin(), order.end());
    std::vector<int> claimed;
    StoreTransaction tx(data_.Database());
    if (!tx.Active()) {
        if (error) *error = tx.Error();
        return std::nullopt;
    }
    for (int id : order) {
        // Holds the header until the claim is committed; a batch no longer ready is left.
        const std::optional<int> ready =
            RunChange(data_.Database(),
                      QStringLiteral("UPDATE Apt1 SET State = State WHERE AptID = ? AND State = ?"),
                      {id, int(kStateReady)}, error);
        if (!ready) return std::nullopt;
        // Zero rows means the batch is gone or no longer ready; it is neither claimed nor
        // reported.
        if (*ready == 0) continue;
        QString failure;
        // A store error ends the whole claim, while a batch another desk holds is reported with
        // its holder and skipped.
        if (ClaimOne(id, time, &failure)) {
            claimed.push_back(id);
        } else if (!failure.isEmpty()) {
            if (error) *error = failure;
            return std::nullopt;
        } else if (heldElsewhere) {
            heldElsewhere->push_back({id, ClaimHolder(id)});
        }
    }
    if (!tx.Commit()) {
        if (error) *error = tx.Error();
        return std::nullopt;
    }
    // The list may be empty when every batch was held elsewhere or no longer ready.
    return claimed;
}

// Removes only this desk's claims; failures are ignored.
void SendJournal::Release(const std::vector<int>& batches) {
    if (!Ready()) return;
    for (int id : batches)
        RunStatement(data_.Database(),
                     QStringLiteral("DELETE FROM SendClaim WHERE AptID = ? AND Desk = ?"),
                     {id, desk_}, nullptr);
}

bool SendJournal::Begin(const std::vector<int>& batches, const QString& digest,
                        const QDateTime& time, QString* error) {
    if (!Ready(error)) return false;
    // refused keeps the batch another desk holds, so the reason can be read once the transaction's
    // scope has closed.
    int refused = 0;
    {
        StoreTransaction tx(data_.Database());
        if (!tx.Active()) {
            if (error) *error = tx.Error();
            return false;
        }
        bool ok = true;
        // The claim and the 'sending' entry go together for each batch; the first failure stops
        // the loop.
        for (int id : batches) {
            QString failure;
            ok = ClaimOne(id, time, &failure);
            if (!ok) {
                if (failure.isEmpty()) refused = id;
                if (error) *error = failure;
                break;
            }
            ok = RunStatement(data_.Database(),
                              QStringLiteral("INSERT INTO SendJournal (AptID, Digest, Time, "
                                             "State) VALUES (?, ?, ?, 'sending')"),
                              {id, digest, Stamp(time)}, error);
            if (!ok) break;
        }
        // A commit that fails after every step succeeded reports the transaction's error.
        if (ok && tx.Commit()) return true;
        if (ok && error) *error = tx.Error();
    }
    // Undone as a whole; when another desk holds a batch, that is the reason to tell.
    if (refused != 0 && error) *error = HeldElsewhereMessage(refused, ClaimHolder(refused));
    return false;
}

// Appends for each batch its newest entry's digest with the new time and state; a batch with no
// entry gets no row. Runs in the caller's transaction, if there is one, and stops at the first
// failure.
bool SendJournal::Close(const std::vector<int>& batches, TJournalState state, const QDateTime& time,
                        QString* error) {
    if (!Ready(error)) return false;
    for (int id : batches) {
        if (!RunStatement(data_.Database(),
                          QStringLiteral("INSERT INTO SendJournal (AptID, Digest, Time, State) "
                                         "SELECT ?, Digest, ?, ? FROM SendJournal WHERE AptID = ? "
                                         "ORDER BY Id DESC LIMIT 1"),
                          {id, Stamp(time), JournalStateName(state), id}, error))
            return false;
        // Unclear and sending keep the claim, so no other desk picks up a batch whose delivery is
        // unknown; every other state frees it.
        if (state != TJournalState::Unclear && state != TJournalState::Sending &&
            !RunStatement(data_.Database(), QStringLiteral("DELETE FROM SendClaim WHERE AptID = ?"),
                          {id}, error))
            return false;
    }
    return true;
}

std::vector<TJournalEntry> SendJournal::OpenEntries() {
    std::vector<TJournalEntry> entries;
    if (!Ready()) return entries;
    QSqlQuery q(data_.Database());
    // Only batches whose newest entry is sending or unclear; a failed query reads as no batch
    // open.
    if (!q.exec(kLastEntries +
                QStringLiteral(" WHERE j.State IN ('sending', 'unclear') ORDER BY j.AptID")))
        return entries;
    while (q.next())
        entries.push_back(
            {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
             JournalStateFromName(q.value(3).toString()).value_or(TJournalState::Unclear)});
    return entries;
}

std::vector<int> SendJournal::OpenBatches() {
    std::vector<int> ids;
    for (const TJournalEntry& e : OpenEntries())
        ids.push_back(e.aptId);
    return ids;
}

// Drops this desk's claims on batches whose newest entry is neither sending nor unclear, batches
// with no entry included, such as claims taken by Claim that never reached Begin.
void SendJournal::ReleaseClaimsWithoutSend() {
    RunStatement(data_.Database(),
                 QStringLiteral("DELETE FROM SendClaim WHERE Desk = ? AND NOT EXISTS (SELECT 1 "
                                "FROM SendJournal j WHERE j.AptID = SendClaim.AptID AND j.Id = "
                                "(SELECT MAX(Id) FROM SendJournal k WHERE k.AptID = j.AptID) AND "
                                "j.State IN ('sending', 'unclear'))"),
                 {desk_}, nullptr);
}

std::vector<int> SendJournal::RecoverInterrupted(const QDateTime& time) {
    std::vector<int> interrupted;
    for (const TJournalEntry& e : OpenEntries()) {
        // Only sending entries: unclear ones already wait for Resolve.
        if (e.state != TJournalState::Sending) continue;
        // Entries from before desks claimed their batches have no holder.
        const QString holder = ClaimHolder(e.aptId);
        // A sending entry held by another desk is left alone, since that desk may still be sending
        // it.
        if (holder.isEmpty() || holder == desk_) interrupted.push_back(e.aptId);
    }
    // Runs before the close: it keeps the claims of the batches still sending, and Close keeps
    // them for unclear too.
    ReleaseClaimsWithoutSend();
    if (interrupted.empty()) return interrupted;
    StoreTransaction tx(data_.Database());
    // Any failure returns an empty list, so the caller tells of nothing.
    if (!tx.Active() || !Close(interrupted, TJournalState::Unclear, time, nullptr) || !tx.Commit())
        return {};
    return interrupted;
}

bool SendJournal::Resolve(int aptId, bool delivered, const QDateTime& time, QString* error,
                          bool* batchGone) {
    // Only an open batch can be resolved.
    const std::vector<int> open = OpenBatches();
    if (std::find(open.begin(), open.end(), aptId) == open.end()) {
        if (error)
            *error =
                QStringLiteral("자료번호 %1은(는) 송신 결과를 확인할 자료가 아닙니다.").arg(aptId);
        return false;
    }
    QSqlDatabase db = data_.Database();
    QSqlQuery batch(db);
    if (!RunStatement(batch, QStringLiteral("SELECT State FROM Apt1 WHERE AptID = ?"), {aptId},
                      error))
        return false;
    const bool exists = batch.next();
    const int state = exists ? batch.value(0).toInt() : kStateNoRows;
    // The read is finished before the transaction begins.
    batch.finish();
    if (batchGone) *batchGone = !exists;
    // Whatever state the batch is in now: the bank's answer already applied says it arrived.
    if (exists && !delivered && state == kStateReceived) {
        if (error)
            *error = QStringLiteral(
                         "자료번호 %1은(는) 은행의 이체 결과가 이미 반영된 자료입니다. 은행에 "
                         "도착한 것이므로 \"도착함\"으로 정리하십시오.")
                         .arg(aptId);
        return false;
    }
    // The journal entry, the batch and its rows change together or not at all, and Close frees the
    // claim for both outcomes.
    StoreTransaction tx(db);
    // Delivered: everything not yet sent becomes sent (answered rows stay answered). Not
    // delivered: back to ready, to go out with the next send.
    const QString batchUpdate =
        delivered ? QStringLiteral("UPDATE Apt1 SET State = 2 WHERE AptID = ? AND State < 2")
                  : QStringLiteral("UPDATE Apt1 SET State = 1 WHERE AptID = ? AND State IN (0, 2)");
    // Example, not delivered: rows at 0 or 2 go to 1, and a row at 3 keeps its state; a batch that
    // is gone changes nothing here, yet its journal is still closed.
    const QString rowUpdate =
        delivered ? QStringLiteral("UPDATE Apt2 SET State = 2 WHERE AptID = ? AND State < 2")
                  : QStringLiteral("UPDATE Apt2 SET State = 1 WHERE AptID = ? AND State IN (0, 2)");
    const bool ok =
        tx.Active() &&
        Close({aptId}, delivered ? TJournalState::Delivered : TJournalState::NotDelivered, time,
              error) &&
        RunStatement(db, batchUpdate, {aptId}, error) &&
        RunStatement(db, rowUpdate, {aptId}, error) && tx.Commit();
    // A transaction that failed to start leaves error empty, so the transaction's own error is
    // given.
    if (!ok && error && error->isEmpty()) *error = tx.Error();
    return ok;
}

// A failed table creation or query reads as not applied.
bool SendJournal::WasApplied(const QString& digest) {
    if (!Ready()) return false;
    QSqlQuery q(data_.Database());
    return RunStatement(q, QStringLiteral("SELECT 1 FROM ReceivedJournal WHERE Digest = ?"),
                        {digest}, nullptr) &&
           q.next();
}

// Digest is the primary key, so recording the same document twice fails.
bool SendJournal::RecordApplied(const QString& digest, const QString& name, const QDateTime& time,
                                QString* error) {
    return Ready(error) &&
           RunStatement(data_.Database(),
                        QStringLiteral("INSERT INTO ReceivedJournal (Digest, Name, Time) VALUES "
                                       "(?, ?, ?)"),
                        {digest, name, Stamp(time)}, error);
}

// One entry per open batch; exists stays false and the details stay empty when its Apt1 row is
// gone.
std::vector<TUnclearBatch> UnclearBatches(TDM1& data) {
    std::vector<TUnclearBatch> batches;
    for (const TJournalEntry& e : SendJournal(data).OpenEntries()) {
        TUnclearBatch b{e};
        QSqlQuery q(data.Database());
        if (RunStatement(q,
                         QStringLiteral("SELECT GiganID, IcheDate, TotNo, TotMoney FROM Apt1 "
                                        "WHERE AptID = ?"),
                         {e.aptId}, nullptr) &&
            q.next()) {
            b.exists = true;
            b.institution = data.InstitutionName(q.value(0).toString());
            b.icheDate = q.value(1).toString();
            b.rows = q.value(2).toLongLong();
            b.amount = q.value(3).toLongLong();
        }
        batches.push_back(b);
    }
    return batches;
}

// The messages mark paragraphs with \r\r.
QString ResolveQuestion(int aptId, bool delivered) {
    return delivered ? QStringLiteral(
                           "자료번호 %1이(가) 은행에 도착한 것으로 기록합니다.\r\r"
                           "송신완료 상태가 되어 다시 보내지 않습니다. 계속하시겠습니까?")
                           .arg(aptId)
                     : QStringLiteral(
                           "자료번호 %1이(가) 은행에 도착하지 않은 것으로 "
                           "기록합니다.\r\r다음 송신에 다시 포함됩니다. 은행에서 "
                           "출금되지 않은 것을 확인하셨습니까?")
                           .arg(aptId);
}

// batchGone comes first: then only the journal was settled.
QString ResolvedNote(int aptId, bool delivered, bool batchGone) {
    if (batchGone)
        return QStringLiteral(
                   "자료번호 %1: 이 자료는 삭제되어 없습니다. 송신 기록만 \"%2\"(으)로 "
                   "정리했습니다.")
            .arg(aptId)
            .arg(delivered ? QStringLiteral("도착함") : QStringLiteral("도착 안 함"));
    return delivered ? QStringLiteral("자료번호 %1: 은행에 도착한 것으로 기록했습니다 (송신완료).")
                           .arg(aptId)
                     : QStringLiteral(
                           "자료번호 %1: 도착하지 않은 것으로 기록했습니다. 다음 "
                           "송신에 다시 포함됩니다.")
                           .arg(aptId);
}

// Told when open batches were kept out of a send, listing their ids.
QString OpenBatchesLeftOutMessage(const std::vector<int>& batches) {
    return QStringLiteral(
               "지난 송신에서 은행에 도착했는지 확인되지 않은 자료가 있어 이번 송신에서 "
               "제외했습니다.\r\r자료번호: %1\r\r두 번 출금되지 않도록, 송신결과 "
               "조회에서 은행 도착 여부를 확인한 뒤 각 자료를 \"도착함\" 또는 \"도착 "
               "안 함\"으로 정리하십시오.")
        .arg(IdText(batches));
}

// Told of batches a send left unclear, listing their ids.
QString UnclearSendMessage(const std::vector<int>& batches) {
    return QStringLiteral(
               "송신 중 연결이 끊어져 은행에 자료가 도착했는지 알 수 없습니다.\r\r자료번호: "
               "%1\r\r두 번 출금되지 않도록 이 자료는 다시 보내지 않습니다. "
               "송신결과 조회에서 은행 도착 여부를 확인한 뒤 \"도착함\" 또는 \"도착 "
               "안 함\"으로 정리하십시오.")
        .arg(IdText(batches));
}

// Told of the batches RecoverInterrupted marked unclear.
QString InterruptedSendMessage(const std::vector<int>& batches) {
    return QStringLiteral(
               "지난번 송신이 끝나기 전에 프로그램이 종료되었습니다.\r\r자료번호: "
               "%1\r\r이 자료가 은행에 도착했는지 확인되지 않아 다시 보내지 않습니다. "
               "송신결과 조회에서 은행 도착 여부를 확인한 뒤 \"도착함\" 또는 \"도착 "
               "안 함\"으로 정리하십시오.")
        .arg(IdText(batches));
}

// Recovers with the current time and shows an error box only when some batch was recovered.
std::vector<int> RecoverInterruptedSends(TDM1& data, MessageService& messages) {
    const std::vector<int> interrupted =
        SendJournal(data).RecoverInterrupted(QDateTime::currentDateTime());
    if (!interrupted.empty()) messages.ErrorBox(InterruptedSendMessage(interrupted));
    return interrupted;
}

}  // namespace wardbank
