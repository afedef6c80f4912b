#pragma once
// What the batch list and the group list do alike to their headers: hold and release a header
// with all its rows, and delete headers with their rows and the deletion log lines. The two
// lists differ only in their tables.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "client/transfer/send_guard.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

struct THeaderTables {
    QString header, rows;
};
inline THeaderTables BatchTables() {
    return {QStringLiteral("Apt1"), QStringLiteral("Apt2")};
}
inline THeaderTables GroupTables() {
    return {QStringLiteral("GroupAp1"), QStringLiteral("GroupAp2")};
}

// The double-click on a header: the question to ask and the state it leads to, for a ready
// or a held header; nothing for the states a double-click leaves alone.
struct THoldChange {
    QString question;
    int newState;
};
std::optional<THoldChange> HoldChange(int state);

// A header as this desk read it: a change goes ahead only while its state is still this
// (a duplicated group has none yet).
struct THeaderRead {
    int aptId;
    std::optional<int> state;
};

// Puts a header and all its rows from the state read into the new one, in one transaction;
// nothing changes unless it is Done (detail then has the store's words or the refusal).
TChangeOutcome SetHeaderState(TDM1& data, const THeaderTables& tables, const THeaderRead& header,
                              int state, QString* detail);

// Deletes the headers and their rows in one transaction under the wait window ("자료 삭제 처리
// 중...", stepped for each when several go), then logs the deletion line of each (caption
// first): once the deletion is final, so the log never names a header that is still there.
// Unless it is Done nothing is deleted or logged and detail says why; the wait window stays
// for the caller to close either way.
TChangeOutcome DeleteHeaders(const TransferContext& context, const THeaderTables& tables,
                             const QString& caption, const std::vector<THeaderRead>& headers,
                             QString* detail);

// Tells why a hold, release or deletion of headers was not done: undone by the store
// (reportUndone does), or kept from overwriting another desk's change.
void TellHeaderChangeNotDone(MessageService& messages, TChangeOutcome outcome,
                             const QString& detail, const std::function<void()>& reportUndone);

// The two questions before deleting count headers; false at the first No.
bool ConfirmHeaderDeletion(MessageService& messages, int count);

}  // namespace wardbank
