// Household files come from other programs and layouts are typed by hand: any bytes read
// through any layout must give records within their limits, rows whose bank code and amount
// passed the rules, and a conversion that stores exactly the rows it counts, or none at all.
//
// Input: one byte for the record length (below 64: lines), sixteen bytes for the eight starts
// and sizes (0x80 stands for a cell that is no number), then the file.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "client/data/data_module.h"
#include "client/main/scripted_messages.h"
#include "client/transfer/file_conversion.h"
#include "client/transfer/household_file.h"
#include "fuzz/client/staged_database.h"
#include "platform/clock/clock.h"
#include "platform/text/cp949.h"

namespace {

using namespace wardbank;

// Checks household import twice for each input. ReadRecords runs the record reader, the record
// checks and the row conversion in memory. The same bytes are then written to a file and converted
// whole into one shared staged database, and the stored rows are checked against the reported
// outcome. The Store is built once per process around a single batch, AptID 1, and each run
// empties Apt2 at its end so the next run counts from zero. The layout comes from the first
// kHeaderBytes of the input and the file from the rest.
constexpr std::size_t kHeaderBytes = 17;
// The same ceiling goes to BatchRowRules, BatchImportTarget, CheckRow and the SQL MAX check, so
// every path is held to one limit.
constexpr qint64 kAmountLimit = 5000000;

struct Store {
    QTemporaryDir folder;
    TDM1 data;
    ScriptedMessages messages;
    // A fixed clock gives every run the same time.
    platform::clock::FixedClock clock{{2026, 12, 12, 10, 0, 0, 0}};
    QString file;

    Store() {
        messages.recordWaits = false;
        wbfuzz::OpenStagedDatabase(folder, data);
        QSqlQuery q(data.Database());
        // The one batch every import targets. Without it nothing could be converted or counted, so
        // a failed insert aborts.
        if (!q.exec("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State) VALUES (1, 'APT0001', "
                    "'2026-12-13', 1)"))
            std::abort();
        file = folder.path() + "/households.txt";
    }
    TransferContext Context() { return {data, messages, clock, {}}; }
};

Store& TheStore() {
    // QCoreApplication needs argc and argv to stay valid for its whole life, hence static storage.
    static int argc = 1;
    static char name[] = "fuzz_household_import";
    static char* argv[] = {name, nullptr};
    // An application is created only when none exists yet, and it is never deleted.
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    // Built after the application, so the Store's Qt objects always have one present.
    static Store store;
    return store;
}

TLayoutRecord LayoutFrom(const uint8_t* header) {
    TLayoutRecord layout;
    layout.Name = QStringLiteral("fuzz");
    // The result is 0 for lines when the byte is below 64. Otherwise 64 gives 64*3-190 = 2, and
    // 255 gives 575.
    layout.Len = header[0] < 64 ? 0 : header[0] * 3 - 190;  // 2 to 575
    for (int k = 0; k < kLayoutFieldCount; ++k) {
        auto value = [](uint8_t b) -> std::optional<int> {
            if (b == 0x80) return std::nullopt;
            // Other bytes count as signed, so starts and sizes can be negative and the layout
            // checks are exercised; 0x80 itself would read as -128.
            return int(int8_t(b));
        };
        // Field k takes its start from byte 1+2k and its size from byte 2+2k.
        layout.fields[std::size_t(k)] = {value(header[1 + 2 * k]), value(header[2 + 2 * k])};
    }
    return layout;
}

void CheckRow(const THouseholdRow& row) {
    bool ok = false;
    const int bank = row.BankCode.toInt(&ok);
    // An accepted row must have a two-digit bank code from 10 to 16, an amount within the limit
    // and a non-empty account number.
    if (!ok || row.BankCode.size() != 2 || bank < 10 || bank > 16) std::abort();
    if (row.IcheMoney > kAmountLimit || row.BankNo.isEmpty()) std::abort();
}

// The reader, the record checks and the row conversion on their own.
qint64 ReadRecords(const QByteArray& bytes, const TLayoutRecord& layout) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    HouseholdRecordReader reader(buffer, layout.Len);
    QByteArray record;
    qint64 records = 0, shortOnes = 0;
    while (reader.Next(record)) {
        ++records;
        // A length below 1 means line records: each must fit kLineRecordLimit and hold no line
        // end.
        if (layout.Len < 1) {
            if (record.size() > kLineRecordLimit || record.contains('\n') || record.contains('\r'))
                std::abort();
        } else {
            // A fixed record is non-empty, holds no NUL and is no longer than the layout length
            // capped at kFixedRecordKept.
            if (record.isEmpty() || record.size() > std::min(layout.Len, kFixedRecordKept) ||
                record.contains('\0'))
                std::abort();
            // Only the last record may come short.
            if (record.size() < std::min(layout.Len, kFixedRecordKept) && ++shortOnes > 1)
                std::abort();
        }
        // Blank and non-CP949 records are not converted.
        if (IsBlankRecord(record) || !IsCp949Record(record)) continue;
        const TConversionResult converted =
            ConvertHouseholdRecord(record, layout.Layout(), BatchRowRules(kAmountLimit));
        if (converted.row)
            CheckRow(*converted.row);
        else if (converted.error.isEmpty())
            std::abort();
    }
    if (reader.Failed() || reader.Count() != records) std::abort();
    // Fixed records number the ceiling of bytes over length: 10 bytes at length 4 give (10+3)/4 =
    // 3, and an empty file gives 0.
    if (layout.Len > 0 && records != (bytes.size() + layout.Len - 1) / layout.Len) std::abort();

    // Rewinds the same buffer so the preview reads from the first byte.
    buffer.seek(0);
    const TFilePreview preview = ReadFilePreview(buffer, layout.Len);
    // The preview holds at most five records, one line for each, and no line may contain a control
    // character.
    if (preview.records.size() > 5 || preview.lines.size() != preview.records.size()) std::abort();
    for (const QString& line : preview.lines)
        for (const QChar c : line)
            if (c.unicode() < 0x20) std::abort();
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs too short for the layout header are skipped.
    if (size < kHeaderBytes) return 0;
    const TLayoutRecord layout = LayoutFrom(data);
    const QByteArray bytes(reinterpret_cast<const char*>(data + kHeaderBytes),
                           qsizetype(size - kHeaderBytes));
    // The in-memory record count later bounds the stored and rejected rows of the file conversion.
    const qint64 records = ReadRecords(bytes, layout);

    Store& store = TheStore();
    {
        QFile out(store.file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes) != bytes.size())
            std::abort();
    }
    const auto target = BatchImportTarget(store.data, 1, kAmountLimit, QStringLiteral("이체자료"),
                                          store.folder.path());
    if (!target) std::abort();
    // Cleared so that the boxes checked below are only this run's.
    store.messages.boxes.clear();
    const TImportOutcome outcome =
        ConvertHouseholdFile(store.Context(), *target, layout, store.file);

    QSqlQuery q(store.data.Database());
    // Counts batch 1's rows, counts those whose bank code is outside '10' to '16', and finds the
    // largest amount. COALESCE gives 0 when no row is stored.
    if (!q.exec("SELECT COUNT(*), COALESCE(SUM(BankCode NOT BETWEEN '10' AND '16'), 0), "
                "COALESCE(MAX(IcheMoney), 0) FROM Apt2 WHERE AptID = 1") ||
        !q.next())
        std::abort();
    const int stored = q.value(0).toInt();
    if (q.value(1).toInt() != 0 || q.value(2).toLongLong() > kAmountLimit) std::abort();
    // Releases the read result before the same query object runs the DELETE.
    q.finish();
    switch (outcome.status) {
        case TImportStatus::Converted:
            // The database must hold exactly the rows reported stored, and stored plus rejected
            // cannot exceed the records read in memory.
            if (stored != outcome.stored || outcome.stored + outcome.rejected > records)
                std::abort();
            // Every conversion ends with its count.
            if (store.messages.boxes.empty() ||
                store.messages.boxes.back().text != ImportDoneMessage(outcome.stored))
                std::abort();
            break;
        case TImportStatus::FileRefused:
            // A refused file stores nothing and shows exactly one message.
            if (stored != 0 || store.messages.boxes.size() != 1) std::abort();
            break;
        default:
            std::abort();  // a file in a folder of our own reads to its end
    }
    // Empties Apt2 so the next run's counts start from zero.
    if (!q.exec("DELETE FROM Apt2")) std::abort();
    return 0;
}
