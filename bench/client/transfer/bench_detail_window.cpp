// Opening the detail window on a large batch and closing it with the recount, beside the
// anchor: one query that reads the same rows and nothing else.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "bench/client/transfer/bench_store.h"
#include "client/data/data_module.h"
#include "client/main/scripted_messages.h"
#include "client/transfer/detail_window.h"

namespace {

using namespace wardbank;

// One database with one batch of `rows` households, shared by both benchmarks of a size.
struct BatchDatabase : wbbench::BenchStore {
    BatchDatabase(int rows, StoreEngine engine) : BenchStore(engine) { FillBatch(rows); }
};

// The benchmark's rows, and its engine: 0 SQLite, 1 PostgreSQL.
BatchDatabase& Database(const benchmark::State& state) {
    static std::map<std::pair<int, int>, std::unique_ptr<BatchDatabase>> made;
    const int rows = int(state.range(0)), server = int(state.range(1));
    auto& slot = made[{rows, server}];
    if (!slot)
        slot = std::make_unique<BatchDatabase>(
            rows, server ? StoreEngine::Postgres : StoreEngine::Sqlite);
    return *slot;
}

void BM_DetailWindowOpenClose(benchmark::State& state) {
    BatchDatabase& db = Database(state);
    for (auto _ : state) {
        TfmApt2 window(db.Context(), 1, 5000000, TDetailSort::None);
        window.show();
        QCoreApplication::processEvents();
        window.BtnCloseClick();
        benchmark::DoNotOptimize(window.Logic().Rows().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// On both engines, beside the same anchor on SQLite.
BENCHMARK(BM_DetailWindowOpenClose)
    ->ArgNames({"rows", "server"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// The anchor: read every field of those rows with one query.
void BM_ReadRowsOneQuery(benchmark::State& state) {
    BatchDatabase& db = Database(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(wbbench::ReadEveryRowField(db.data, 1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRowsOneQuery)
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
