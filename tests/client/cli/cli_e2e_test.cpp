// wardbank-cli as a process on a program folder of its own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "client/data/codes.h"
#include "client/main/startup.h"

namespace {

struct CliRun {
    int code;
    QString out, err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_client_cli";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = qEnvironmentVariable("WB_TEST_SCRATCH") + "/" + info->name() + "/";
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_ + "Data");
        ASSERT_TRUE(QFile::copy(WB_PROGRAM_DIR "/Data/Wardbank.db", folder_ + "Data/Wardbank.db"));
        QFile(folder_ + "Data/Wardbank.db").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    void Sql(const QString& statement) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli_test");
            db.setDatabaseName(folder_ + "Data/Wardbank.db");
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase("cli_test");
    }
    CliRun Cli(QStringList arguments) {
        QProcess p;
        p.setProgram(WB_PROGRAM_DIR "/wardbank-cli");
        p.setArguments(QStringList{"--program-folder", folder_} + arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WARDBANK_REGISTRY", folder_ + "registry.db");
        p.setProcessEnvironment(env);
        p.start();
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString folder_;
};

TEST_F(CliTest, ListsBatchesAndRefusesBesideARunningClient) {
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
