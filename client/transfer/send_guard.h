#pragma once
// The send journal's word on hand actions: a batch whose last send is still open ("sending",
// or "unclear" after a broken line) may have reached the bank. Holding, releasing, editing,
// deleting or copying it, or changing its rows, could get it charged twice or lose the trace
// of what went out, so every such action is refused until the office has resolved it.

#include <QString>
#include <vector>

#include "client/data/data_module.h"

namespace wardbank {

// The journal's table and the states of an open send.
inline constexpr const char* kSendJournalTable = "SendJournal";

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

}  // namespace wardbank
