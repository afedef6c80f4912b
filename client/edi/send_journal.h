#pragma once
// The send journal: what the client knows of every batch it handed to the library, so that a
// batch is never charged twice. Before the library is called each batch of the document gets
// a "sending" entry, committed at once; afterwards the entry is closed as "sent" (with the
// batch's state, in one transaction), "failed" (the file certainly never reached the host) or
// "unclear" (it may have). A batch whose last entry is "sending" or "unclear" is left out of
// every send until the user says whether the bank got it ("delivered" or "not delivered").
//
// The journal also keeps the digest of every received document that was applied, in the same
// transaction as the apply, so the same document received again is never applied twice.
//
// Entries are only ever added: the last entry of a batch is its state, the earlier ones its
// history.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace wardbank {

class TDM1;
class MessageService;

enum class TJournalState { Sending, Sent, Failed, Unclear, Delivered, NotDelivered };

// "sending", "sent", "failed", "unclear", "delivered", "not delivered".
QString JournalStateName(TJournalState state);
std::optional<TJournalState> JournalStateFromName(const QString& name);

// The digest the journal keeps of a document: SHA-256 in hexadecimal.
QString DocumentDigest(const QByteArray& bytes);

struct TJournalEntry {
    int aptId = 0;
    QString digest, time;
    TJournalState state = TJournalState::Sending;
};

class SendJournal {
public:
    // `desk` names this desk to the others that share the tables (user@machine by default).
    explicit SendJournal(TDM1& data, QString desk = ThisDesk());

    // The name of this desk: the user and the machine, "kim@office-2".
    static QString ThisDesk();

    // Makes the journal's tables when the database has none yet. Every other call does it
    // first; false with the database's words when they cannot be made.
    bool Ready(QString* error = nullptr);

    // Before a send document is built: claims for this desk each batch that is still ready
    // and not claimed by another desk, committed on its own. The batch's header row is held
    // while it is claimed, so a change another desk makes to the batch either comes before
    // (and is in the document) or finds the claim and is refused. Returns the batches claimed;
    // the others go into heldElsewhere with the desk that has them. Nothing on a store failure
    // (error says why).
    struct THeldBatch {
        int aptId;
        QString desk;
    };
    std::optional<std::vector<int>> Claim(const std::vector<int>& batches, const QDateTime& time,
                                          std::vector<THeldBatch>* heldElsewhere, QString* error);
    // Gives up this desk's claims on the batches, when nothing of them is going to be sent.
    void Release(const std::vector<int>& batches);

    // Adds an entry for each batch, committed on its own (call it outside any transaction).
    // Each batch must be claimed for this desk (a batch not claimed yet is claimed now): when
    // another desk sharing the tables has claimed one of them, nothing is added and the error
    // names that desk, so a batch never goes out from two desks.
    bool Begin(const std::vector<int>& batches, const QString& digest, const QDateTime& time,
               QString* error);
    // Adds the closing entries; inside the caller's transaction when there is one. Every state
    // but "unclear" gives up the claims: the batches are settled, or free to be sent again.
    bool Close(const std::vector<int>& batches, TJournalState state, const QDateTime& time,
               QString* error);

    // Batches whose last entry is "sending" or "unclear", in AptID order.
    std::vector<int> OpenBatches();
    // The last entry of each open batch.
    std::vector<TJournalEntry> OpenEntries();
    // At start-up: every batch this desk left "sending" belonged to a run that ended before
    // its entry was closed; it becomes "unclear". Another desk's sends are left alone: they may
    // be going out now. Claims this desk left without a "sending" entry belonged to a run that
    // ended before it sent anything; they are given up. Returns the unclear batches.
    std::vector<int> RecoverInterrupted(const QDateTime& time);

    // The user's decision on an open batch, whatever state it is in now: delivered puts the
    // batch and its rows not yet sent into the sent state, not delivered puts the held or
    // sent ones back to ready; journalled in the same transaction. A batch deleted since only
    // has its journal entry closed (batchGone says so). False when the batch is not open, when
    // "not delivered" contradicts a bank answer already applied, or when the store refused.
    bool Resolve(int aptId, bool delivered, const QDateTime& time, QString* error,
                 bool* batchGone = nullptr);

    // Received documents: whether one of this digest was applied, and recording one (inside
    // the transaction that applies it).
    bool WasApplied(const QString& digest);
    bool RecordApplied(const QString& digest, const QString& name, const QDateTime& time,
                       QString* error);

private:
    // The desk holding a claim on the batch; empty when none does.
    QString ClaimHolder(int aptId);
    // Inside a transaction: claims one batch for this desk unless another desk has it;
    // true when this desk holds it afterwards.
    bool ClaimOne(int aptId, const QDateTime& time, QString* error);
    // Claims of this desk whose batch has no open send: their run ended before sending.
    void ReleaseClaimsWithoutSend();

    TDM1& data_;
    QString desk_;
    bool ready_ = false;
};

// An open batch as the office sees it: the journal's entry and the batch's header.
struct TUnclearBatch {
    TJournalEntry entry;
    bool exists = false;  // false when the batch was deleted since
    QString institution, icheDate;
    qint64 rows = 0, amount = 0;
};
std::vector<TUnclearBatch> UnclearBatches(TDM1& data);

// The question before recording the office's answer, and the note after it.
QString ResolveQuestion(int aptId, bool delivered);
QString ResolvedNote(int aptId, bool delivered, bool batchGone = false);

// The message that names the batches left out of a send and says what to do.
QString OpenBatchesLeftOutMessage(const std::vector<int>& batches);
// Told when a send broke off after its upload began: the bank may hold the document.
QString UnclearSendMessage(const std::vector<int>& batches);
// The message of the start-up when an interrupted send was found.
QString InterruptedSendMessage(const std::vector<int>& batches);

// At start-up, before anything else: sends that a run left "sending" become "unclear" and the
// user is told which batches they are. Returns those batches.
std::vector<int> RecoverInterruptedSends(TDM1& data, MessageService& messages);

}  // namespace wardbank
