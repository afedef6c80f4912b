#pragma once
// One line of the transfer window's grid: a batch sent, or a block of results received.

#include <QString>
#include <functional>

namespace wardbank {

// Work kinds of a line; this client only does apartment banking.
inline constexpr int kWorkApartmentBanking = 3;

struct TEdiInfo {
    int workKind = kWorkApartmentBanking;
    QString institutionName;
    QString fileName;
    qint64 count = 0;
    qint64 amount = 0;
    // A block of a document an earlier run received and left unapplied, applied before this
    // run's own transfer.
    bool receivedEarlier = false;
    // The batch a block of results was applied to; 0 for the lines of a send.
    int aptId = 0;
};

using EdiInfoSink = std::function<void(const TEdiInfo&)>;

}  // namespace wardbank
