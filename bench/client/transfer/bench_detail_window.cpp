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
    explicit BatchDatabase(int rows) { FillBatch(rows); }
};

BatchDatabase& Database(int rows) {
    static std::map<int, std::unique_ptr<BatchDatabase>> made;
    auto& slot = made[rows];
    if (!slot) slot = std::make_unique<BatchDatabase>(rows);
    return *slot;
}

void BM_DetailWindowOpenClose(benchmark::State& state) {
    BatchDatabase& db = Database(int(state.range(0)));
    for (auto _ : state) {
        TfmApt2 window(db.Context(), 1, 5000000, TDetailSort::None);
        window.show();
        QCoreApplication::processEvents();
        window.BtnCloseClick();
        benchmark::DoNotOptimize(window.Logic().Rows().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DetailWindowOpenClose)->Arg(10000)->Unit(benchmark::kMillisecond);

// The anchor: read every field of those rows with one query.
void BM_ReadRowsOneQuery(benchmark::State& state) {
    BatchDatabase& db = Database(int(state.range(0)));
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
    return 0;
}
