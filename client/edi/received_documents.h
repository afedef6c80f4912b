#pragma once
// Received-document processing: the bank's result documents (AP400) are matched row by row to
// the batches they answer, and bank-made transfer documents (AP200) become new batches. Each
// file is applied whole or not at all, and a file once taken moves to the receive folder's
// "Applied" folder, so it is never applied twice.

#include <QDate>
#include <QString>
#include <functional>

#include "client/data/data_module.h"
#include "client/edi/edi_info.h"
#include "client/main/message_service.h"
#include "client/main/terminal.h"

namespace wardbank {

// Where applied documents are kept, inside the receive folder.
inline QString AppliedFolderName() {
    return QStringLiteral("Applied");
}

// Rows and amount of the last bank-made document's trailer.
struct TBankMadeSummary {
    qint64 rows = 0;
    qint64 amount = 0;
};

// A block of a result document that was not applied: its institution is not registered for
// the document, or (aptId set) the batch it names does not exist.
struct TSkippedBlock {
    QString institution;
    qint64 rows = 0;
    int aptId = 0;
    QString icheDate;
};

struct TReceiveProcessing {
    TDM1& data;
    MessageService& messages;
    QString recvFolder;  // with its trailing separator
    QDate today;
    EdiInfoSink line;           // one grid line per result block
    TBankMadeSummary* summary;  // set when a bank-made document was read
    LogWriter log;
    // Told, after the document was stored, of every block it skipped (also written to the log).
    std::function<void(const QString&)> note = {};
};

// The words for a skipped block, for the log and the user.
QString SkippedBlockMessage(const QString& documentName, const TSkippedBlock& block);
// The answers of a document the office must notice (applied all the same), in one message.
QString NoticesMessage(const QString& documentName, const QStringList& notices);

struct TReceiveResult {
    bool found = false;   // at least one document was there
    bool failed = false;  // a document could not be applied; the ones before it were
    QString failure;
    QStringList unknown;        // files that are no document of this program, left in place
    bool unsplitBatch = false;  // a received batch waits unsplit (the library splits it next)
};

// The received batch as the library leaves it before splitting it into its documents.
inline QString UnsplitBatchName() {
    return QStringLiteral("EDIBATCH");
}
bool IsUnsplitBatch(const QString& name);
// The folder of the receive folder where the library puts a received batch it cannot read.
inline QString UnreadableBatchFolder() {
    return QStringLiteral("Unreadable/");
}

// Whether a received file is a document this program applies (AP400, AP200).
bool IsKnownDocument(const QString& name);
// Told of a file in the receive folder that is not one: it is left where it is.
QString UnknownDocumentMessage(const QString& name);

TReceiveResult ProcessReceivedFiles(const TReceiveProcessing& processing);

// A free path in folder (given with its trailing separator) for a document put aside there:
// the time to the millisecond, a dash and the name, with a number when that is taken.
QString AsideName(const QString& folder, const QString& name);

// Told when a document in the receive folder was applied before and is put aside unapplied.
QString AlreadyAppliedMessage(const QString& documentName);

// The same for one document's bytes, under its name; throws nothing. For the processing above,
// tests and the fuzz target. Returns false with a reason when the document was not applied.
bool ApplyReceivedDocument(const TReceiveProcessing& processing, const QString& documentName,
                           const QByteArray& bytes, QString* failure);

}  // namespace wardbank
