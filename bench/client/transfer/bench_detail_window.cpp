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
    explicit BatchDatabase(int rows) {
        QSqlDatabase db = data.Database();
        QSqlQuery q(db);
        db.transaction();
        q.prepare("INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, "
                  "State, DataNo, Bigo, NabBuName, Dong, Ho, DongInt, HoInt, AptName, DanJi) "
                  "VALUES (1, ?, '123-45-678901', '2026-12-13', ?, 'Z', 1, ?, '홍길동', "
                  "'홍길동', ?, ?, ?, ?, '푸른마을', '1단지')");
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i % 3 ? QStringLiteral("11") : QStringLiteral("35"));
            q.addBindValue(10000 + i);
            q.addBindValue(i);
            q.addBindValue(QString::number(100 + i / 100));
            q.addBindValue(QString::number(i % 100 + 100));
            q.addBindValue(100 + i / 100);
            q.addBindValue(i % 100 + 100);
            q.exec();
        }
        db.commit();
    }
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
    return 0;
}
