#pragma once
// The file conversion: a household file read record by record through an import layout,
// each record turned into a new row of a batch or of a group by the row conversion. Rejected
// records never stop it; they are listed in Temp/Error.txt. All rows of one conversion are
// stored in one transaction, so a file that cannot be read to its end, a failing store or the
// user's 취 소 leave the table as it was.

#include <QString>
#include <optional>

#include "client/transfer/import_layout.h"
#include "client/transfer/transfer_context.h"

namespace wardbank {

// What the layout window hands its caller when it was closed to convert.
struct TImportRequest {
    TLayoutRecord layout;
    QString file;
};

// Where converted rows go.
struct TImportTarget {
    QString table;     // "Apt2" or "GroupAp2"
    int aptId = 0;     // the batch or the group
    QString icheDate;  // the batch's or the group's transfer date
    TConversionRules rules;
    QString caption;        // the detail window's caption, for the log
    bool writeLog = true;   // group imports write no log lines
    QString programFolder;  // Temp/Error.txt goes below it
};

// The rows of a batch, or nothing when there is no such batch.
std::optional<TImportTarget> BatchImportTarget(TDM1& data, int aptId, qint64 amountLimit,
                                               const QString& caption,
                                               const QString& programFolder);
// The rows of a group: its own transfer date, bank codes 10 to 15, no log lines.
std::optional<TImportTarget> GroupImportTarget(TDM1& data, int groupId, qint64 amountLimit,
                                               const QString& programFolder);

enum class TImportStatus {
    Converted,    // the good records are stored (possibly none)
    FileRefused,  // the file could not be opened or is no CP949 text: nothing converted
    ReadFailed,   // reading stopped half-way: nothing stored
    Cancelled,    // the user stopped it: nothing stored
    Undone,       // the store failed: nothing stored
    Refused,      // the batch may not be changed now (its last send is open): nothing read
};

struct TImportOutcome {
    TImportStatus status = TImportStatus::Converted;
    int stored = 0;
    int rejected = 0;
    QString errorFile;  // Temp/Error.txt when records were rejected and it was written
};

// How often the wait window's count is redrawn and its 취 소 looked at, in records.
inline constexpr int kImportPollRecords = 256;

// Runs the conversion with the wait window, the log lines, Error.txt and the closing
// messages ("%d 건의 자료가 변환되었습니다.").
TImportOutcome ConvertHouseholdFile(const TransferContext& context, const TImportTarget& target,
                                    const TLayoutRecord& layout, const QString& path);

// The wait message with the count of stored rows.
QString ImportWaitMessage(int stored);
QString ImportDoneMessage(int stored);
QString ImportCancelledMessage();

}  // namespace wardbank
