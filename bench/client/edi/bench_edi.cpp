// The two halves of the main job on 100,000 rows in 100 batches, each beside its anchor:
// building the AP300 beside one query that reads the same rows, and applying the bank's AP400
// beside a bare loop that updates as many rows by key in one transaction.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "client/data/data_module.h"
#include "client/data/store_engine.h"
#include "client/edi/received_documents.h"
#include "client/edi/send_builder.h"
#include "client/main/scripted_messages.h"
#include "tests/support/test_store/test_store.h"
#include "tools/edihost/bank.h"

namespace {

using namespace wardbank;

constexpr int kBatches = 100;

// One database of `rows` households in 100 ready batches, its send and receive folders, and
// the bank's answer to the document built from it (every tenth account refused).
struct EdiDatabase {
    QTemporaryDir folder;
    TDM1 data;
    ScriptedMessages messages;
    QString send, recv;
    QByteArray answer;

    // The tables in SQLite's file, or on a PostgreSQL server of the program's own.
    EdiDatabase(int rows, StoreEngine engine) {
        QString failure;
        if (!wbtest::OpenTestStore(data, folder.path() + "/", engine, &failure)) {
            std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
            std::abort();
        }
        messages.recordWaits = false;
        send = folder.path() + "/Send/";
        recv = folder.path() + "/Recv/";
        QDir().mkpath(send);
        QDir().mkpath(recv);
        Fill(rows);
        if (Build().outcome != TBuildOutcome::Built) std::abort();
        std::string error;
        const QByteArray request = ReadAll(send + "Ap3001");
        const auto rules = edihost::BankRules::Parse("351-00-000009 X 0001\n* Y 0000\n");
        const auto bank = edihost::AnswerTransferRequest(
            std::string_view(request.constData(), std::size_t(request.size())), rules, &error);
        if (!bank) std::abort();
        answer = QByteArray::fromStdString(bank->document);
    }

    void Fill(int rows) {
        QSqlDatabase db = data.Database();
        QSqlQuery q(db);
        q.exec(
            "INSERT INTO UserCode (Name, APID, APIN, APOUT, APPASS, APBCODE, BankNoApt) VALUES "
            "('관리사무소', 'APT0001', 'AP400', 'AP300', 'pw12', 'NRB0000', '351-22-0012345')");
        db.transaction();
        for (int b = 1; b <= kBatches; ++b)
            q.exec(QStringLiteral("INSERT INTO Apt1 (AptID, GiganID, FileGubun, BankCode, "
                                  "MoBankNo, IcheDate, IcheEDate, SendDate, Pass, State, TotNo, "
                                  "TotMoney) VALUES (%1, 'APT0001', '11', '35', '351-22-0012345', "
                                  "'2026-12-13', '2026-12-13', '2026-12-12', 'pw12', 1, %2, 0)")
                       .arg(b)
                       .arg(rows / kBatches));
        q.prepare(
            "INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, "
            "State, DataNo, Bigo, NabBuName, Dong, Ho, DongInt, HoInt, AptName, DanJi) "
            "VALUES (?, ?, ?, '2026-12-13', ?, 'Z', 1, ?, '홍길동', '홍길동', ?, ?, ?, ?, "
            "'푸른마을', '1단지')");
        for (int i = 0; i < rows; ++i) {
            const int dong = 100 + i / 100, ho = 100 + i % 100;
            for (const QVariant& v : QVariantList{
                     1 + i % kBatches, i % 3 ? QStringLiteral("11") : QStringLiteral("35"),
                     i % 10 ? QStringLiteral("351-00-000001") : QStringLiteral("351-00-000009"),
                     10000 + i % 5000, i / kBatches + 1, QString::number(dong), QString::number(ho),
                     dong, ho})
                q.addBindValue(v);
            q.exec();
        }
        db.commit();
    }

    TBuildResult Build() {
        return BuildSendDocuments({data, send, QStringLiteral("APT0001"),
                                   QDateTime(QDate(2026, 12, 12), QTime(10, 0)),
                                   [](const TEdiInfo&) {}});
    }

    // Every batch and row back to "ready", as before a build.
    void PrepareReady() {
        QSqlQuery q(data.Database());
        q.exec("UPDATE Apt1 SET State = 1");
        q.exec("UPDATE Apt2 SET State = 1, IcheYebu = 'Z', ResultID = NULL");
    }

    // Every batch and row back to "sent", the answer back in the receive folder and
    // forgotten, so each run applies it again.
    void PrepareAnswer() {
        QSqlQuery q(data.Database());
        q.exec("UPDATE Apt1 SET State = 2");
        q.exec("UPDATE Apt2 SET State = 2, IcheYebu = 'Z', ResultID = NULL");
        q.exec("DELETE FROM ReceivedJournal");
        QDir(recv + "Applied").removeRecursively();
        QFile f(recv + "AP400");
        if (!f.open(QIODevice::WriteOnly) || f.write(answer) != answer.size()) std::abort();
    }

    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Made once per size and engine and dropped before the application object goes.
std::map<std::pair<int, int>, std::unique_ptr<EdiDatabase>> g_databases;

// The benchmark's rows, and its engine: 0 SQLite, 1 PostgreSQL.
EdiDatabase& Database(const benchmark::State& state) {
    const int rows = int(state.range(0));
    const int server = int(state.range(1));
    auto& slot = g_databases[{rows, server}];
    if (!slot)
        slot = std::make_unique<EdiDatabase>(rows,
                                             server ? StoreEngine::Postgres : StoreEngine::Sqlite);
    return *slot;
}

void BM_BuildAp300(benchmark::State& state) {
    EdiDatabase& db = Database(state);
    db.PrepareReady();
    for (auto _ : state) {
        const TBuildResult built = db.Build();
        if (built.batches.size() != std::size_t(kBatches)) state.SkipWithError("not built");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// On both engines, beside the same anchor on SQLite.
BENCHMARK(BM_BuildAp300)
    ->ArgNames({"rows", "server"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// Anchor of the build: read every field of the ready rows with one query.
void BM_ReadReadyRowsOneQuery(benchmark::State& state) {
    EdiDatabase& db = Database(state);
    db.PrepareReady();
    for (auto _ : state) {
        QSqlQuery q(db.data.Database());
        q.setForwardOnly(true);
        q.exec(
            "SELECT Apt2.* FROM Apt1 JOIN Apt2 ON Apt2.AptID = Apt1.AptID WHERE Apt1.State = 1 "
            "ORDER BY Apt1.AptID, Apt2.Apt2ID");
        qint64 sum = 0;
        while (q.next())
            for (int c = 0; c < 23; ++c)
                sum += q.value(c).toString().size();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadReadyRowsOneQuery)
    ->ArgNames({"rows", "server"})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

void BM_ApplyAp400(benchmark::State& state) {
    EdiDatabase& db = Database(state);
    for (auto _ : state) {
        state.PauseTiming();
        db.PrepareAnswer();
        state.ResumeTiming();
        const TReceiveResult result = ProcessReceivedFiles({db.data,
                                                            db.messages,
                                                            db.recv,
                                                            QDate(2026, 12, 14),
                                                            [](const TEdiInfo&) {},
                                                            nullptr,
                                                            {}});
        if (!result.found || result.failed) state.SkipWithError("not applied");
    }
    QSqlQuery check(db.data.Database());
    check.exec("SELECT COUNT(*) FROM Apt2 WHERE State = 3");
    if (check.next() && check.value(0).toLongLong() != state.range(0))
        state.SkipWithError("rows not answered");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyAp400)
    ->ArgNames({"rows", "server"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// Anchor of the apply: update as many rows by key, prepared once, in one transaction.
void BM_UpdateRowsByKey(benchmark::State& state) {
    EdiDatabase& db = Database(state);
    QSqlQuery ids(db.data.Database());
    ids.exec("SELECT Apt2ID FROM Apt2 ORDER BY Apt2ID");
    std::vector<int> keys;
    while (ids.next())
        keys.push_back(ids.value(0).toInt());
    for (auto _ : state) {
        QSqlDatabase sql = db.data.Database();
        sql.transaction();
        QSqlQuery q(sql);
        q.prepare(
            "UPDATE Apt2 SET IcheYebu = ?, ResultID = ?, Rdate = ?, State = 3 WHERE Apt2ID = ?");
        for (int key : keys) {
            q.addBindValue(QStringLiteral("Y"));
            q.addBindValue(QStringLiteral("0000"));
            q.addBindValue(QStringLiteral("2026-12-14"));
            q.addBindValue(key);
            q.exec();
        }
        sql.commit();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateRowsByKey)
    ->ArgNames({"rows", "server"})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_databases.clear();
    return 0;
}
