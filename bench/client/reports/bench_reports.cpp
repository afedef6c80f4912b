// A batch of 10,000 rows exported as the text file and written as the full report in PDF,
// beside the anchor: one query that reads the same rows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <map>
#include <memory>

#include "bench/client/transfer/bench_store.h"
#include "client/reports/report_output.h"
#include "client/reports/tally_export.h"

namespace {

using namespace wardbank;

// A batch of `rows` answered households, shared by the benchmarks of a size.
struct ReportDatabase : wbbench::BenchStore {
    explicit ReportDatabase(int rows) { FillBatch(rows, 3, "Y", "0000"); }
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
    for (auto _ : state)
        benchmark::DoNotOptimize(wbbench::ReadEveryRowField(db.data, 1));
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
