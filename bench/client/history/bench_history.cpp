// Opening "송수신 기록" on a run that sent a batch of 10,000 households the bank refused one by
// one, beside the anchor: one query that reads those rows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

#include "bench/client/transfer/bench_store.h"
#include "client/history/history_window.h"
#include "client/history/run_record.h"

namespace {

using namespace wardbank;

// Batch 1 of `rows` refused households, sent by the one run of the history.
struct HistoryDatabase : wbbench::BenchStore {
    HistoryDatabase(int rows, StoreEngine engine) : BenchStore(engine) {
        FillBatch(rows, 3, "N", "0001");
        TransferRunRecord record(data);
        const QDateTime at(QDate(2026, 12, 13), QTime(10, 0));
        record.Begin(at, "kim@office", QStringLiteral("송수신"), "TCP");
        record.Step(at, {TRunStepKind::Batch, "digest", std::nullopt, {}, 1, rows, 1});
        record.Step(at, {TRunStepKind::End, RunEndingText(true, false)});
    }
};

HistoryDatabase& Database(const benchmark::State& state) {
    static std::map<std::pair<int, int>, std::unique_ptr<HistoryDatabase>> made;
    const int rows = int(state.range(0)), server = int(state.range(1));
    auto& slot = made[{rows, server}];
    if (!slot)
        slot = std::make_unique<HistoryDatabase>(
            rows, server ? StoreEngine::Postgres : StoreEngine::Sqlite);
    return *slot;
}

void BM_HistoryWindowOpenRun(benchmark::State& state) {
    HistoryDatabase& db = Database(state);
    for (auto _ : state) {
        TfmHistory window(db.data);
        window.show();
        QCoreApplication::processEvents();
        if (window.Steps()->count() < state.range(0)) state.SkipWithError("rows not shown");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HistoryWindowOpenRun)
    ->ArgNames({"rows", "server"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// The anchor: read every field of those rows with one query.
void BM_ReadRunRowsOneQuery(benchmark::State& state) {
    HistoryDatabase& db = Database(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(wbbench::ReadEveryRowField(db.data, 1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRunRowsOneQuery)
    ->ArgNames({"rows", "server"})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
