#pragma once
// The send journal's word on hand actions: a batch whose last send is still open ("sending",
// or "unclear" after a broken line) may have reached the bank. Holding, releasing, editing,
// deleting or copying it, or changing its rows, could get it charged twice or lose the trace
// of what went out, so every such action is refused until the office has resolved it.

#include <QString>
#include <vector>

#include "client/data/data_module.h"

namespace wardbank {

// The journal's table, and the table of the batches a desk has claimed for its send.
inline constexpr const char* kSendJournalTable = "SendJournal";
inline constexpr const char* kSendClaimTable = "SendClaim";

// The batches among aptIds whose last send is open, in the order given. A journal that
// cannot be read counts every batch as open: nothing is changed on a guess.
std::vector<int> BatchesWithOpenSend(TDM1& data, const std::vector<int>& aptIds,
                                     QString* error = nullptr);

// The refusal, naming the batches and saying how to resolve them.
QString OpenSendRefusal(const std::vector<int>& aptIds);

// Checks the batches and, when any is open, tells the user and the log; true when the action
// may go on.
class MessageService;
bool MayChangeBatches(TDM1& data, MessageService& messages, const std::vector<int>& aptIds);

// Why a desk leaves out or may not change a batch another desk has claimed for its send.
QString HeldElsewhereMessage(int aptId, const QString& desk);

// How a change of rows or headers that another desk may be changing too came out: done; not
// done because a row was no longer as this desk read it, or because another desk has the batch
// for its send; or refused by the store. Nothing is changed unless it is Done.
enum class TChangeOutcome { Done, ChangedElsewhere, HeldElsewhere, Failed };

// Inside the transaction of a change to these batches: holds their header rows until it is
// committed, so that no desk claims them for a send in between. HeldElsewhere (detail names
// the desk) when a desk has already claimed one, Failed with the store's words.
TChangeOutcome HoldBatchesForChange(TDM1& data, std::vector<int> aptIds, QString* detail);

// Shown when a row or a header changed at another desk since this desk read it: nothing was
// written over, and what is shown has been read again.
QString ChangedElsewhereMessage();

// A text as this desk read it, to compare with COALESCE(column, ''): a NULL read comes back
// as a null text, which would bind as NULL and never compare equal.
inline QString AsReadText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// Tells the user why a change was not made when another desk was in the way (true then);
// Done and Failed are the caller's to report.
bool TellChangeRefused(MessageService& messages, TChangeOutcome outcome, const QString& detail);

}  // namespace wardbank
