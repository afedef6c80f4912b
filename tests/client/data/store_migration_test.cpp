// An office's SQLite tables moved to an empty server database: all or nothing, checked, and
// the server's numbering continues where the file's stopped.

#include "client/data/store_migration.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <thread>
#include <vector>

#include "client/data/data_module.h"
#include "client/data/store_engine.h"
#include "tests/support/test_store/test_store.h"

namespace wardbank {
namespace {

QVariant Scalar(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// The one application object of the test program, left alive to the end.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "test_client_data";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

class StoreMigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        const QString folder = qEnvironmentVariable("WB_TEST_SCRATCH") + "/migration/" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                               "/";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QString error;
        ASSERT_TRUE(wbtest::OpenTestStore(file_, folder, StoreEngine::Sqlite, &error))
            << error.toStdString();
        // An office with a batch, its rows, an institution and a send journal.
        Exec(
            "INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo, TotMoney) VALUES (7, "
            "'APT0001', '2026-12-14', 1, 2, 1250000)");
        Exec(
            "INSERT INTO Apt2 (AptID, Dong, Ho, DongInt, IcheMoney, State) VALUES (7, '101', "
            "'1203', 101, 1000000, 1), (7, '101', '1204', 101.5, 250000, 1)");
        Exec("INSERT INTO UserCode (Name, APID) VALUES ('푸른마을관리사무소', 'APT0001')");
        Exec(QStringLiteral("CREATE TABLE SendJournal (Id %1, AptID INTEGER NOT NULL, Digest "
                            "TEXT, Time TEXT NOT NULL, State TEXT NOT NULL)")
                 .arg(AutoNumberKey(file_.Database())));
        Exec("CREATE INDEX SendJournalBatch ON SendJournal (AptID, Id)");
        Exec(
            "INSERT INTO SendJournal (AptID, Digest, Time, State) VALUES (7, 'ab', 'now', "
            "'sending')");
        ASSERT_EQ(file_.NextAptId(), 8);
        connection_ = wbtest::EmptyServerDatabase(&error);
        ASSERT_FALSE(connection_.isEmpty()) << error.toStdString();
        ASSERT_TRUE(server_.OpenServer(connection_)) << server_.ConnectError().toStdString();
    }
    void Exec(const QString& sql) {
        QSqlQuery q(file_.Database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
    }

    TDM1 file_, server_;
    QString connection_;
};

TEST_F(StoreMigrationTest, EveryTableMovesAndTheNumbersGoOn) {
    const TMigrationResult result = MigrateStore(file_.Database(), server_.Database());
    ASSERT_TRUE(result.done) << result.failure.toStdString();
    qint64 moved = 0;
    for (const TMovedTable& t : result.tables)
        moved += t.rows;
    EXPECT_EQ(moved, Scalar(file_.Database(),
                            "SELECT (SELECT COUNT(*) FROM Apt1) + (SELECT "
                            "COUNT(*) FROM Apt2) + (SELECT COUNT(*) FROM "
                            "UserCode) + (SELECT COUNT(*) FROM BankCode) + "
                            "(SELECT COUNT(*) FROM CodeP) + (SELECT COUNT(*) "
                            "FROM CodeS) + 2")
                         .toLongLong());  // the journal's row and the batch number mark
    server_.RefreshTables();
    EXPECT_TRUE(server_.MissingTables().isEmpty());
    EXPECT_EQ(Scalar(server_.Database(), "SELECT SUM(IcheMoney) FROM Apt2").toLongLong(), 1250000);
    EXPECT_EQ(Scalar(server_.Database(), "SELECT DongInt FROM Apt2 WHERE Ho = '1204'").toDouble(),
              101.5);
    EXPECT_EQ(server_.InstitutionName("APT0001"), QStringLiteral("푸른마을관리사무소"));
    // A deleted batch's number never comes back, and keys count on from the copied ones.
    EXPECT_EQ(server_.NextAptId(), 9);
    QSqlQuery q(server_.Database());
    ASSERT_TRUE(q.exec("INSERT INTO Apt2 (AptID, IcheMoney) VALUES (7, 5) RETURNING Apt2ID") &&
                q.next())
        << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toLongLong(),
              Scalar(file_.Database(), "SELECT MAX(Apt2ID) FROM Apt2").toLongLong() + 1);

    // The database is no longer empty: a second move is refused.
    const TMigrationResult again = MigrateStore(file_.Database(), server_.Database());
    EXPECT_FALSE(again.done);
    EXPECT_TRUE(again.failure.contains(QStringLiteral("비어 있지 않습니다")));
}

TEST_F(StoreMigrationTest, ARowTheServerRefusesLeavesNothingThere) {
    // SQLite keeps text in a number column; the server does not.
    Exec("UPDATE Apt2 SET IcheMoney = 'abc' WHERE Ho = '1204'");
    const TMigrationResult result = MigrateStore(file_.Database(), server_.Database());
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.failure.contains(QStringLiteral("Apt2 테이블의 2번째 행")))
        << result.failure.toStdString();
    EXPECT_EQ(HasStoreTable(server_.Database(), "Apt1"), false);
    EXPECT_EQ(HasStoreTable(server_.Database(), "SendJournal"), false);
}

// Two desks taking batch numbers at the same moment, each over its own connection, never get
// the same number.
TEST(TwoDesks, BatchNumbersAreNeverShared) {
    EnsureApplication();
    QString error;
    const QString connection = wbtest::EmptyServerDatabase(&error);
    ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
    {
        TDM1 setup;
        ASSERT_TRUE(setup.OpenServer(connection)) << setup.ConnectError().toStdString();
        ASSERT_TRUE(CreatePostgresTables(setup.Database(), &error)) << error.toStdString();
        ASSERT_EQ(setup.NextAptId(), 1);
    }
    constexpr int kRounds = 200;
    std::vector<int> taken[2];
    auto desk = [&](int i) {
        TDM1 data;
        if (!data.OpenServer(connection)) return;
        for (int round = 0; round < kRounds; ++round)
            taken[i].push_back(data.NextAptId());
    };
    std::thread first(desk, 0), second(desk, 1);
    first.join();
    second.join();
    std::vector<int> all = taken[0];
    all.insert(all.end(), taken[1].begin(), taken[1].end());
    ASSERT_EQ(all.size(), std::size_t(2 * kRounds));
    std::sort(all.begin(), all.end());
    EXPECT_GT(all.front(), 1);  // 0 would be a failure, 1 was taken before
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a number given twice";
}

}  // namespace
}  // namespace wardbank
