#pragma once
// The send-document builder: every batch ready to send becomes blocks of "11", "22" and "33"
// records behind one envelope header, in the file Ap3001 of the send folder; the batches and
// rows get their sequence numbers and send time. The document appears whole or not at all,
// and the write-back happens in one transaction with it.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "client/data/data_module.h"
#include "client/edi/edi_info.h"

namespace wardbank {

// The document's file name (document number 1).
inline QString SendDocumentFileName() {
    return QStringLiteral("Ap3001");
}

// Largest amount one row can carry in its seven-digit field.
inline constexpr qint64 kLargestRowAmount = 9999999;

enum class TBuildOutcome { Built, NothingReady, Failed };

struct TBuildResult {
    TBuildOutcome outcome = TBuildOutcome::NothingReady;
    QString failure;           // why the build failed, for the log and the user
    std::vector<int> batches;  // AptIDs of the batches in the document
};

struct TSendBuild {
    TDM1& data;
    QString sendFolder;  // with its trailing separator
    QString loginId;     // the sender of the envelope header
    QDateTime buildTime;
    EdiInfoSink line;  // one grid line per batch
    // Ready batches left out of this document (their last send may have reached the host).
    std::vector<int> excluded = {};
    // When given, the only batches the document may hold: those this desk claimed for it.
    std::optional<std::vector<int>> claimed = std::nullopt;
};

TBuildResult BuildSendDocuments(const TSendBuild& build);

}  // namespace wardbank
