// Two desks of one office, each a wardbank-cli process with a program folder of its own, on one
// PostgreSQL database and one sandbox host: round after round they send the same ready batches
// at the same moment, receive and apply the same answers at the same moment, and one holds a
// batch while the other sends. Nothing may be sent twice, no answer applied twice or lost, and
// a batch is never both held and sent.
//
// WB_DESK_ROUNDS sets the number of rounds (200 by default).

#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>
#include <fstream>

#include "client/data/codes.h"
#include "tests/client/transfer/transfer_fixture.h"
#include "tests/support/host_process/host_process.h"
#include "tests/support/test_store/test_store.h"
#include "tools/demo/demo_folder.h"

namespace wardbank {
namespace {

class DesksEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        wbtest::EnsureApplication();
        base_ = qEnvironmentVariable("WB_TEST_SCRATCH") + "/desks/";
        QDir(base_).removeRecursively();
        QDir().mkpath(base_ + "state");
        // Settings of this run only: an earlier run's desks pointed at a server long gone.
        qputenv("WARDBANK_REGISTRY", (base_ + "registry.db").toUtf8());
        Write(base_ + "users.txt", "APT0001 secret1\nNRB0000 bankpw bank\n");
        Write(base_ + "state/rules.txt", "351-00-000004 X 0001\n");
        ASSERT_TRUE(host_.Start(wbtest::EdihostProgram(),
                                {"--port", "0", "--state", Std(base_ + "state"), "--users",
                                 Std(base_ + "users.txt"), "--log", Std(base_ + "host.log")}));
        for (const char* desk : {"kim", "lee"}) {
            QString failure;
            ASSERT_TRUE(wbdemo::PrepareDemoFolder(
                {base_ + desk, QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"), host_.port()},
                &failure))
                << failure.toStdString();
        }
        QString error;
        connection_ = wbtest::EmptyServerDatabase(&error);
        ASSERT_FALSE(connection_.isEmpty()) << error.toStdString();
        // The second desk cannot join a server that holds no office yet; once the first desk
        // has moved its office there, it can.
        const Run early = Cli("lee", {"connect", "--to", connection_});
        ASSERT_EQ(early.code, 1) << early.output.toStdString();
        EXPECT_TRUE(early.output.contains(QStringLiteral("사무소 자료가 없습니다")))
            << early.output.toStdString();
        const Run moved = Cli("kim", {"migrate", "--to", connection_});
        ASSERT_EQ(moved.code, 0) << moved.output.toStdString();
        const Run joined = Cli("lee", {"connect", "--to", connection_});
        ASSERT_EQ(joined.code, 0) << joined.output.toStdString();
        ASSERT_TRUE(wbtest::OpenStoreAt(data_, "server " + connection_, &error))
            << error.toStdString();
        // The demo's two batches go out first, so each round starts from its own batches.
        ASSERT_EQ(Cli("kim", {"sendreceive"}).code, 0);
    }
    void TearDown() override { host_.Stop(); }

    struct Run {
        int code;
        QString output;
    };
    static std::string Std(const QString& s) { return s.toStdString(); }
    static void Write(const QString& path, const std::string& bytes) {
        std::ofstream(Std(path), std::ios::binary) << bytes;
    }
    QProcess* Start(const QString& desk, const QStringList& command) {
        auto* p = new QProcess;
        p->setProgram(WB_PROGRAM_DIR "/wardbank-cli");
        p->setArguments(QStringList{"--program-folder", base_ + desk} + command);
        p->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("USER", desk);  // the desk's name to the other: user@machine
        p->setProcessEnvironment(env);
        p->start();
        return p;
    }
    static Run Finish(QProcess* p) {
        p->waitForFinished(120000);
        const Run run{p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                      QString::fromUtf8(p->readAll())};
        delete p;
        return run;
    }
    Run Cli(const QString& desk, const QStringList& command) {
        return Finish(Start(desk, command));
    }
    // Both desks at the same moment.
    std::pair<Run, Run> Together(const QStringList& kim, const QStringList& lee) {
        QProcess* first = Start("kim", kim);
        QProcess* second = Start("lee", lee);
        return {Finish(first), Finish(second)};
    }

    QVariant Scalar(const QString& sql) {
        QSqlQuery q(data_.Database());
        if (!q.exec(sql) || !q.next()) return {};
        return q.value(0);
    }
    // A new ready batch with the households of the demo's first batch.
    int ReadyBatch() {
        const int id = data_.NextAptId();
        QSqlQuery q(data_.Database());
        EXPECT_TRUE(q.exec(
            QStringLiteral(
                "INSERT INTO Apt1 (AptID, GiganID, FileGubun, BankCode, MoBankNo, IcheDate, "
                "IcheEDate, Pass, State, TotNo, TotMoney, Bigo) SELECT %1, GiganID, FileGubun, "
                "BankCode, MoBankNo, IcheDate, IcheEDate, Pass, 1, TotNo, TotMoney, Bigo FROM Apt1 "
                "WHERE AptID = 1")
                .arg(id)));
        EXPECT_TRUE(q.exec(
            QStringLiteral(
                "INSERT INTO Apt2 (AptID, BankCode, BankNo, AptName, DanJi, Dong, DongInt, Ho, "
                "HoInt, "
                "NabBuName, IcheMoney, IcheDate, IcheYebu, State, DataNo, Bigo) SELECT %1, "
                "BankCode, "
                "BankNo, AptName, DanJi, Dong, DongInt, Ho, HoInt, NabBuName, IcheMoney, IcheDate, "
                "'Z', 1, DataNo, Bigo FROM Apt2 WHERE AptID = 1")
                .arg(id)));
        return id;
    }
    int Deliveries() {
        QFile log(base_ + "host.log");
        return log.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(log.readAll()).count("deliver AP300")
                   : -1;
    }

    QString base_, connection_;
    wbtest::HostProcess host_;
    TDM1 data_;
};

TEST_F(DesksEndToEnd, TwoDesksRacingSendNothingTwiceAndApplyEveryAnswerOnce) {
    const int rounds = qEnvironmentVariableIsSet("WB_DESK_ROUNDS")
                           ? qEnvironmentVariableIntValue("WB_DESK_ROUNDS")
                           : 200;
    std::vector<int> sentBatches;
    int heldWon = 0, sendWon = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Both send the same two ready batches: each goes out once, from one desk.
        const int first = ReadyBatch(), second = ReadyBatch();
        const int deliveredBefore = Deliveries();
        const auto [kimSend, leeSend] = Together({"send"}, {"send"});
        for (const int id : {first, second}) {
            ASSERT_EQ(Scalar(QStringLiteral("SELECT State FROM Apt1 WHERE AptID = %1").arg(id)),
                      kStateSent)
                << kimSend.output.toStdString() << leeSend.output.toStdString();
            ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SendJournal WHERE AptID = %1 "
                                            "AND State = 'sending'")
                                 .arg(id)),
                      1);
            sentBatches.push_back(id);
        }
        ASSERT_EQ(Deliveries() - deliveredBefore,
                  Scalar(QStringLiteral("SELECT COUNT(DISTINCT Digest) FROM SendJournal WHERE "
                                        "AptID IN (%1, %2) AND State = 'sending'")
                             .arg(first)
                             .arg(second))
                      .toInt());

        // Both receive the bank's answers and apply them at the same moment.
        const auto [kimReceive, leeReceive] = Together({"receive"}, {"receive"});
        ASSERT_NE(kimReceive.code, 1) << kimReceive.output.toStdString();
        ASSERT_NE(leeReceive.code, 1) << leeReceive.output.toStdString();

        // One desk holds a ready batch while the other sends: held and not sent, or sent and
        // not held, never both.
        const int contested = ReadyBatch();
        Together({"hold", QString::number(contested)}, {"send"});
        const int state =
            Scalar(QStringLiteral("SELECT State FROM Apt1 WHERE AptID = %1").arg(contested))
                .toInt();
        const int sends = Scalar(QStringLiteral("SELECT COUNT(*) FROM SendJournal WHERE AptID = "
                                                "%1 AND State = 'sending'")
                                     .arg(contested))
                              .toInt();
        ASSERT_TRUE((state == kStateHeld && sends == 0) || (state == kStateSent && sends == 1))
            << "state " << state << ", sends " << sends;
        if (state == kStateSent) {
            ++sendWon;
            sentBatches.push_back(contested);
        } else {
            ++heldWon;
        }
    }
    // What was sent in the last hold race is answered now.
    ASSERT_EQ(Cli("kim", {"receive"}).code == 1, false);
    // Every batch sent was answered once: its rows counted once, each with one result.
    for (const int id : sentBatches) {
        EXPECT_EQ(Scalar(QStringLiteral("SELECT State FROM Apt1 WHERE AptID = %1").arg(id)),
                  kStateReceived)
            << id;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT E1TotNo - (SELECT COUNT(*) FROM Apt2 WHERE AptID "
                                        "= %1) FROM Apt1 WHERE AptID = %1")
                             .arg(id)),
                  0)
            << id;
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt2 WHERE IcheYebu = 'Z' AND State >= 2"), 0);
    std::printf("%d rounds: %zu batches sent once each, hold won %d, send won %d\n", rounds,
                sentBatches.size(), heldWon, sendWon);
}

}  // namespace
}  // namespace wardbank
