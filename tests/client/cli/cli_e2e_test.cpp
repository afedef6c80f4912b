// wardbank-cli as a process on a program folder of its own.

#include "client/data/codes.h"
#include "client/main/startup.h"
#include "tests/client/cli/cli_fixture.h"

namespace {

using wbtest::CliRun;
using CliTest = wbtest::CliFixture;

TEST_F(CliTest, ListsBatchesAndRefusesBesideARunningClient) {
    // Batch 4 is waiting to be sent; batch 5 is answered (State 3) and carries the E1 totals of
    // the bank's answer.
    Sql("INSERT INTO UserCode (Name, APID) VALUES ('푸른마을관리사무소', 'APT0001')");
    Sql("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo, TotMoney) VALUES "
        "(4, 'APT0001', '2026-12-13', 1, 2, 1234500)");
    Sql("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo, TotMoney, E1TotNo, E1TotMon, "
        "E1JunNo, E1JunMon, E1SucNo, E1SucMon) VALUES (5, 'APT0001', '2026-12-11', 3, 3, 60000, "
        "3, 60000, 1, 10000, 1, 20000)");
    CliRun run = Cli({"batches"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // An answered batch adds its transferred and failed rows.
    EXPECT_EQ(run.out.split('\n'),
              QStringList({QStringLiteral("4\t푸른마을관리사무소\t2건\t1,234,500원\t이체일자 "
                                          "2026-12-13\t송신대기(1)"),
                           QStringLiteral("5\t푸른마을관리사무소\t3건\t60,000원\t이체일자 "
                                          "2026-12-11\t%1(3)\t이체 2건 30,000원, 불능 1건 30,000원")
                               .arg(wardbank::StateText(3)),
                           QString()}));

    // Holding the folder's lock file makes the program refuse with exit code 1 and a
    // running-client message.
    wardbank::LockFileMarker client(folder_);  // a client holds this program folder
    ASSERT_TRUE(client.Claim());
    run = Cli({"batches"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("실행 중입니다"))) << run.err.toStdString();
}

TEST_F(CliTest, UnknownCommandsAndOptionsShowTheUsage) {
    for (const QStringList& args : {QStringList{"frobnicate"}, QStringList{"--colour", "batches"},
                                    QStringList{}, QStringList{"batches", "extra"}}) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("사용법"))) << args.join(' ').toStdString();
    }
}

}  // namespace
