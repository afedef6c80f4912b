// A batch of 10,000 rows exported as the text file and written as the full report in PDF,
// beside the anchor: one query that reads the same rows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "client/data/data_module.h"
#include "client/main/scripted_messages.h"
#include "client/reports/report_output.h"
#include "client/reports/tally_export.h"
#include "platform/clock/clock.h"

namespace {

using namespace wardbank;

struct ReportDatabase {
    QTemporaryDir folder;
    TDM1 data;
    ScriptedMessages messages;
    platform::clock::FixedClock clock{{2026, 12, 12, 10, 0, 0, 0}};

    explicit ReportDatabase(int rows) {
        QFile::copy(QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"),
                    folder.path() + "/" + kDatabaseFileName);
        QFile(folder.path() + "/" + kDatabaseFileName)
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!data.Open(folder.path())) std::abort();
        messages.recordWaits = false;
        QSqlDatabase db = data.Database();
        QSqlQuery q(db);
        q.exec("INSERT INTO UserCode (Name, APID) VALUES ('관리사무소', 'APT0001')");
        q.exec(
            "INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo) VALUES (1, 'APT0001', "
            "'2026-12-13', 3, 10000)");
        db.transaction();
        q.prepare(
            "INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, "
            "ResultID, State, DataNo, Bigo, Kita, NabBuName, Dong, Ho, DongInt, HoInt, "
            "AptName, DanJi) VALUES (1, ?, '123-45-678901', '2026-12-13', ?, 'Y', '0000', "
            "3, ?, '홍길동', '홍길동', '홍길동', ?, ?, ?, ?, '푸른마을', '1단지')");
        for (int i = 1; i <= rows; ++i) {
            for (const QVariant& v :
                 QVariantList{i % 3 ? "11" : "35", 10000 + i, i, QString::number(100 + i / 100),
                              QString::number(i % 100 + 100), 100 + i / 100, i % 100 + 100})
                q.addBindValue(v);
            q.exec();
        }
        db.commit();
    }
    TransferContext Context() { return {data, messages, clock, {}}; }
};

std::map<int, std::unique_ptr<ReportDatabase>> g_databases;

ReportDatabase& Database(int rows) {
    auto& slot = g_databases[rows];
    if (!slot) slot = std::make_unique<ReportDatabase>(rows);
    return *slot;
}

void BM_TextExport(benchmark::State& state) {
    ReportDatabase& db = Database(int(state.range(0)));
    const QString path = db.folder.path() + "/Tallyout.txt";
    for (auto _ : state) {
        const auto rows = ReadReportRows(db.data, 1, TDetailSort::None, TRowChoice::All);
        if (!rows || !WriteTallyFile(path, *rows, db.messages)) state.SkipWithError("not written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextExport)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReportPdf(benchmark::State& state) {
    ReportDatabase& db = Database(int(state.range(0)));
    const QString path = db.folder.path() + "/report.pdf";
    QtReportOutput output(nullptr);
    TBatchRow batch;
    batch.AptID = 1;
    batch.GiganID = "APT0001";
    for (auto _ : state) {
        const auto rows = ReadReportRows(db.data, 1, TDetailSort::None, TRowChoice::All);
        if (!rows || !output.SavePdf(TransferDataReport(db.data, batch, *rows, true), path))
            state.SkipWithError("not written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportPdf)->Arg(10000)->Unit(benchmark::kMillisecond);

// The anchor: the same rows read with one query.
void BM_ReadRowsOneQuery(benchmark::State& state) {
    ReportDatabase& db = Database(int(state.range(0)));
    for (auto _ : state) {
        QSqlQuery q(db.data.Database());
        q.setForwardOnly(true);
        q.exec("SELECT * FROM Apt2 WHERE AptID = 1 ORDER BY AptID, Apt2ID");
        qint64 sum = 0;
        while (q.next())
            for (int c = 0; c < 23; ++c)
                sum += q.value(c).toString().size();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRowsOneQuery)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_databases.clear();
    return 0;
}
