// Converting a household file of fixed-length records into a batch, beside the anchor: the
// same number of prepared rows inserted with one prepared statement in one transaction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "bench/client/transfer/bench_store.h"
#include "client/data/data_module.h"
#include "client/main/scripted_messages.h"
#include "client/transfer/file_conversion.h"
#include "platform/text/cp949.h"

namespace {

using namespace wardbank;

// 72 bytes and CR LF: 동 1-4, 호 5-8, 입주자 9-18, 은행 19-20, 계좌 21-34, 금액 35-44,
// 주민번호 45-57, 예금주 58-67, then blanks.
constexpr int kRecordLength = 74;

// Turns the text into CP949 bytes and pads them with spaces to `width` bytes, cutting anything
// longer, so the widths count bytes, not characters. For example, "101" at width 4 becomes "101 ",
// and a three-syllable Hangul name takes 6 bytes and gets 4 blanks after it at width 10.
QByteArray Field(const QString& text, int width) {
    return QByteArray::fromStdString(platform::text::ToCp949(text.toStdString()))
        .leftJustified(width, ' ', true);
}

// Each field is a pair of 1-based start column and length matching the byte map above (동 starts at
// 1 and takes 4, 예금주 starts at 58 and takes 10), and Len counts the CR LF too.
TLayoutRecord FixedLayout() {
    TLayoutRecord layout;
    layout.Name = QStringLiteral("관리비");
    layout.Len = kRecordLength;
    layout.fields = {{{1, 4}, {5, 4}, {9, 10}, {19, 2}, {21, 14}, {35, 10}, {45, 13}, {58, 10}}};
    return layout;
}

// One database with one empty batch and a file of `records` households.
struct ImportSetup : wbbench::BenchStore {
    // Path of the household file, written once per database and read by every iteration of the
    // conversion.
    QString file;

    // Even records get bank "11" and a dashed account, and odd ones get "13" and a plain 13-digit
    // account. Record 1234, for example, is 동 102, 호 235, account "1234567001234", amount 11234,
    // and its 예금주 is the name after its 입주자 in the list of four.
    ImportSetup(int records, StoreEngine engine) : BenchStore(engine) {
        file = folder.path() + "/households.txt";
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) std::abort();
        const QString names[] = {QStringLiteral("김민준"), QStringLiteral("이서연"),
                                 QStringLiteral("박도윤"), QStringLiteral("최지우")};
        for (int i = 0; i < records; ++i) {
            const bool eleven = i % 2 == 0;
            const QString account =
                eleven ? QStringLiteral("123-45-%1").arg(i % 1000000, 6, 10, QChar(u'0'))
                       : QStringLiteral("1234567%1").arg(i % 1000000, 6, 10, QChar(u'0'));
            // The eight fields add up to 4+4+10+2+14+10+13+10 = 67 bytes, so padding to 72 and
            // appending CR LF gives exactly kRecordLength.
            QByteArray record = Field(QString::number(101 + i / 1000), 4) +
                                Field(QString::number(i % 1000 + 1), 4) + Field(names[i % 4], 10) +
                                Field(eleven ? "11" : "13", 2) + Field(account, 14) +
                                Field(QString::number(10000 + i % 90000), 10) +
                                Field("8001011234567", 13) + Field(names[(i + 1) % 4], 10);
            record = record.leftJustified(kRecordLength - 2, ' ') + "\r\n";
            out.write(record);
        }
    }
    // Removes every household row but leaves the batch row in Apt1, so the next run starts from
    // the same empty batch.
    void Empty() {
        QSqlQuery q(data.Database());
        q.exec("DELETE FROM Apt2");
    }
};

// The benchmark's records, and its engine: 0 SQLite, 1 PostgreSQL.
ImportSetup& Setup(const benchmark::State& state) {
    // Each (records, engine) pair is built and its file written only on first use, and the result
    // stays for the rest of the process, so later benchmarks with the same arguments share it.
    static std::map<std::pair<int, int>, std::unique_ptr<ImportSetup>> made;
    const int records = int(state.range(0)), server = int(state.range(1));
    auto& slot = made[{records, server}];
    if (!slot)
        slot = std::make_unique<ImportSetup>(records,
                                             server ? StoreEngine::Postgres : StoreEngine::Sqlite);
    return *slot;
}

// The import target is built inside the timed loop, so its cost is part of each measured
// conversion.
void BM_ImportFile(benchmark::State& state) {
    ImportSetup& setup = Setup(state);
    const TLayoutRecord layout = FixedLayout();
    for (auto _ : state) {
        const auto target = BatchImportTarget(setup.data, 1, 5000000, QStringLiteral("이체자료"),
                                              setup.folder.path());
        const TImportOutcome outcome =
            ConvertHouseholdFile(setup.Context(), *target, layout, setup.file);
        // Every record must be stored. A short count stops the run, because later iterations would
        // measure the same failure.
        if (outcome.stored != state.range(0)) {
            state.SkipWithError("not every record was converted");
            break;
        }
        // Emptying the batch and clearing the recorded message boxes are left out of the timing.
        // Without them the next conversion would meet rows already there and boxes piling up.
        state.PauseTiming();
        setup.Empty();
        setup.messages.boxes.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// On both engines, beside the same anchors on SQLite.
BENCHMARK(BM_ImportFile)
    ->ArgNames({"records", "server"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// The values of one household already parsed and converted, so the anchors measure storing alone.
// The numbers for 동 and 호 are doubles because they are bound as floating-point values.
struct PreparedRow {
    QString dong, ho, bigo, bankCode, bankNo, napbuNo, kita;
    double dongInt, hoInt;
    qint64 money;
};

// Every row takes the values of an even record of the file: bank "11", a dashed account, and the
// same 동, 호 and amount formulas.
std::vector<PreparedRow> PreparedRows(int rows) {
    std::vector<PreparedRow> prepared;
    prepared.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i)
        prepared.push_back({QString::number(101 + i / 1000), QString::number(i % 1000 + 1),
                            QStringLiteral("김민준"), QStringLiteral("11"),
                            QStringLiteral("123-45-%1").arg(i % 1000000, 6, 10, QChar(u'0')),
                            QStringLiteral("8001011234567"), QStringLiteral("이서연"),
                            double(101 + i / 1000), double(i % 1000 + 1), 10000 + i % 90000});
    return prepared;
}

// Fifteen positional parameters; both anchors bind them in exactly this order.
const char* const kInsertRow =
    "INSERT INTO Apt2 (AptID, IcheYebu, State, Dong, DongInt, Ho, HoInt, Bigo, BankCode, BankNo, "
    "IcheMoney, NapbuNo, Kita, IcheDate, DataNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?)";

// Binds the string as UTF-16, with its length given in bytes (two per code unit). SQLITE_TRANSIENT
// makes SQLite take its own copy before the call returns.
int BindText(sqlite3_stmt* statement, int index, const QString& text) {
    return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2),
                               SQLITE_TRANSIENT);
}

// The anchor: the rows already made, stored by one prepared statement of SQLite in one
// transaction on the same connection.
void BM_InsertPreparedRows(benchmark::State& state) {
    ImportSetup& setup = Setup(state);
    const std::vector<PreparedRow> prepared = PreparedRows(int(state.range(0)));
    QSqlDatabase db = setup.data.Database();
    // The driver's handle holds a sqlite3 pointer; this benchmark is registered only with server
    // 0, so the connection is always SQLite's.
    sqlite3* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    const QString date = QStringLiteral("2026-12-13");
    for (auto _ : state) {
        // Opens the transaction through the same connection that the raw statement uses, so all
        // the inserts are committed together.
        db.transaction();
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(handle, kInsertRow, -1, &q, nullptr);
        // Restarts at zero each iteration, so DataNo runs from 1 to the row count every time.
        qint64 dataNo = 0;
        for (const PreparedRow& r : prepared) {
            sqlite3_bind_int(q, 1, 1);
            sqlite3_bind_text(q, 2, "Z", -1, SQLITE_STATIC);
            sqlite3_bind_int(q, 3, 1);
            BindText(q, 4, r.dong);
            sqlite3_bind_double(q, 5, r.dongInt);
            BindText(q, 6, r.ho);
            sqlite3_bind_double(q, 7, r.hoInt);
            BindText(q, 8, r.bigo);
            BindText(q, 9, r.bankCode);
            BindText(q, 10, r.bankNo);
            sqlite3_bind_int64(q, 11, r.money);
            BindText(q, 12, r.napbuNo);
            BindText(q, 13, r.kita);
            BindText(q, 14, date);
            sqlite3_bind_int64(q, 15, ++dataNo);
            // An insert that succeeds returns SQLITE_DONE. On failure the loop stops, but the
            // statement is still finalized and the transaction committed.
            if (sqlite3_step(q) != SQLITE_DONE) {
                state.SkipWithError("insert failed");
                break;
            }
            // Reset lets the same statement be stepped again; every binding is overwritten for the
            // next row.
            sqlite3_reset(q);
        }
        sqlite3_finalize(q);
        db.commit();
        state.PauseTiming();
        setup.Empty();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertPreparedRows)
    ->ArgNames({"records", "server"})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// For comparison: the same rows bound through the query layer, which the conversion avoids.
void BM_InsertPreparedRowsQuery(benchmark::State& state) {
    ImportSetup& setup = Setup(state);
    const std::vector<PreparedRow> prepared = PreparedRows(int(state.range(0)));
    for (auto _ : state) {
        QSqlDatabase db = setup.data.Database();
        db.transaction();
        QSqlQuery q(db);
        // kInsertRow is plain ASCII, so Latin-1 decoding keeps it unchanged.
        q.prepare(QString::fromLatin1(kInsertRow));
        qint64 dataNo = 0;
        for (const PreparedRow& r : prepared) {
            for (const QVariant& v :
                 {QVariant(1), QVariant(QStringLiteral("Z")), QVariant(1), QVariant(r.dong),
                  QVariant(r.dongInt), QVariant(r.ho), QVariant(r.hoInt), QVariant(r.bigo),
                  QVariant(r.bankCode), QVariant(r.bankNo), QVariant(r.money), QVariant(r.napbuNo),
                  QVariant(r.kita), QVariant(QStringLiteral("2026-12-13")), QVariant(++dataNo)})
                q.addBindValue(v);
            if (!q.exec()) {
                state.SkipWithError("insert failed");
                break;
            }
        }
        db.commit();
        state.PauseTiming();
        setup.Empty();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertPreparedRowsQuery)
    ->ArgNames({"records", "server"})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

// The application object is created before any benchmark opens a database and lives until the
// benchmarks have shut down.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
