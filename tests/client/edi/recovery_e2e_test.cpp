// Never charged twice, never a result lost: wardbank-cli sendreceive against the sandbox host
// is cut off at every step of the send and of the receive-and-apply, by ending the process
// there or by the host dropping the connection. Then it runs again, the office resolves the
// unclear batches as a clerk would (asking the bank whether it charged them), and runs until
// both demo batches are answered. The bank's ledger must show every household charged at most
// once, and every answer applied exactly once.

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <QElapsedTimer>
#include <QProcess>
#include <fstream>
#include <iostream>
#include <map>
#include <random>

#include "platform/process/crash_point.h"
#include "tests/client/edi/edi_fixture.h"
#include "tests/support/host_process/host_process.h"
#include "tools/demo/demo_folder.h"

namespace wardbank {
namespace {

struct Cut {
    const char* crashAt;  // WARDBANK_CRASH_AT of the first run, or nullptr
    const char* dropAt;   // --drop-at of the host during the first run, or nullptr
};

class RecoveryBase : public ::testing::Test {
protected:
    void SetUp() override {
        wbtest::EnsureApplication();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Reset(QString::fromLatin1(info->name()).replace(u'/', u'_'));
    }
    // A fresh office and a fresh bank under the scratch folder (the office in the folder
    // given, if one is).
    void Reset(const QString& name, const QString& office = {}) {
        host_.Stop();
        base_ = qEnvironmentVariable("WB_TEST_SCRATCH") + "/recovery_" + name + "/";
        output_.clear();
        QDir(base_).removeRecursively();
        QDir().mkpath(base_ + "state");
        Write(base_ + "users.txt", "APT0001 secret1\nNRB0000 bankpw bank\n");
        Write(base_ + "state/rules.txt", "351-00-000004 X 0001\n");
        folder_ = office.isEmpty() ? base_ + "pf/" : office;
        QDir(folder_).removeRecursively();
    }
    void TearDown() override { host_.Stop(); }

    static std::string Std(const QString& s) { return s.toStdString(); }
    static void Write(const QString& path, const std::string& bytes) {
        std::ofstream(Std(path), std::ios::binary) << bytes;
    }

    // (Re)starts the host, optionally dropping at a step, and points the demo folder at it.
    void StartHost(const char* dropAt) {
        host_.Stop();
        std::vector<std::string> args{"--port",  "0",
                                      "--state", Std(base_ + "state"),
                                      "--users", Std(base_ + "users.txt"),
                                      "--log",   Std(base_ + "host.log")};
        if (dropAt) args.insert(args.end(), {"--drop-at", dropAt});
        ASSERT_TRUE(host_.Start(wbtest::EdihostProgram(), args));
        QString failure;
        ASSERT_TRUE(wbdemo::PrepareDemoFolder(
            {folder_, QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"), host_.port()}, &failure))
            << failure.toStdString();
    }

    int Cli(const QStringList& command, const char* crashAt = nullptr) {
        QProcess p;
        StartCli(p, command, crashAt);
        p.waitForFinished(120000);
        output_ += QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }
    void StartCli(QProcess& p, const QStringList& command, const char* crashAt = nullptr) {
        p.setProgram(WB_PROGRAM_DIR "/wardbank-cli");
        p.setArguments(QStringList{"--program-folder", folder_} + command);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (crashAt) env.insert("WARDBANK_CRASH_AT", crashAt);
        p.setProcessEnvironment(env);
        p.start();
    }

    QStringList Column(const QString& sql) {
        TDM1 dm;
        if (!dm.Open(folder_ + "Data/")) return {QStringLiteral("cannot open")};
        QStringList values;
        QSqlQuery q(dm.Database());
        if (q.exec(sql))
            while (q.next())
                values << q.value(0).toString();
        return values;
    }

    // The bank's ledger: one line per charged row.
    QStringList Charges() {
        return QString::fromLatin1(wbtest::ReadAll(base_ + "state/charges.log"))
            .split('\n', Qt::SkipEmptyParts);
    }

    // What a clerk does with each unclear batch: asks the bank whether it was charged (its
    // first household's account is in the ledger) and records the answer.
    void ResolveAsAClerk() {
        const QStringList open = Column(
            "SELECT j.AptID FROM SendJournal j JOIN (SELECT AptID, "
            "MAX(Id) AS Id FROM SendJournal GROUP BY AptID) l ON "
            "l.Id = j.Id WHERE j.State IN ('sending', 'unclear')");
        const QString charges = Charges().join('\n');
        for (const QString& id : open) {
            const QString account =
                Column("SELECT BankNo FROM Apt2 WHERE AptID = " + id + " ORDER BY Apt2ID LIMIT 1")
                    .value(0);
            const bool charged = charges.contains(account);
            EXPECT_EQ(Cli({"resolve", id, charged ? "delivered" : "undelivered"}), 0)
                << Std(output_);
        }
    }

    // Recovers as a clerk would (the unclear list, each resolved by what the bank charged, the
    // transfer again) until the bank has answered both batches.
    void RecoverAsAClerk() {
        Cli({"unclear"});
        ResolveAsAClerk();
        for (int round = 0; round < 3; ++round) {
            Cli({"sendreceive"});
            ResolveAsAClerk();
            if (Column("SELECT COUNT(*) FROM Apt1 WHERE State = 3").value(0) == "2") break;
        }
    }

    QString base_, folder_, output_;
    wbtest::HostProcess host_;
};

class Recovery : public RecoveryBase, public ::testing::WithParamInterface<Cut> {};

TEST_P(Recovery, NoRowIsChargedTwiceAndEveryAnswerIsAppliedOnce) {
    const Cut cut = GetParam();
    StartHost(cut.dropAt);
    const int first = Cli({"sendreceive"}, cut.crashAt);
    if (cut.crashAt) {
        EXPECT_EQ(first, platform::process::kCrashExitCode) << Std(output_);
    }
    // A run that ended by itself left every send it opened final: none is still "sending".
    if (!cut.crashAt) {
        EXPECT_EQ(Column("SELECT COUNT(*) FROM SendJournal j JOIN (SELECT AptID, MAX(Id) AS Id "
                         "FROM SendJournal GROUP BY AptID) l ON l.Id = j.Id WHERE j.State = "
                         "'sending'"),
                  QStringList({"0"}))
            << Std(output_);
    }

    // The history of the cut run says how far it got, and what to do while its batches are
    // unclear, in the send journal's words.
    const QString before = output_;
    Cli({"history", "--run", "1"});
    // The start's own notices come first; the run's lines begin with its summary.
    QStringList history = output_.mid(before.size()).split(u'\n', Qt::SkipEmptyParts);
    while (!history.isEmpty() && !history.front().startsWith(QStringLiteral("1\t")))
        history.removeFirst();
    ASSERT_GE(history.size(), 2) << Std(output_);
    const bool open = Column(
                          "SELECT COUNT(*) FROM SendJournal j JOIN (SELECT AptID, MAX(Id) AS "
                          "Id FROM SendJournal GROUP BY AptID) l ON l.Id = j.Id WHERE j.State "
                          "IN ('sending', 'unclear')")
                          .value(0) != "0";
    EXPECT_EQ(history[0].contains(QStringLiteral("\"도착함\" 또는 \"도착 안 함\"")), open)
        << Std(history.join('\n'));
    if (cut.crashAt) {
        // The last step reached, as the list of runs tells it, is the last line of the run.
        const qsizetype last = history[0].indexOf(QStringLiteral("끝나지 않음 (마지막: "));
        ASSERT_GE(last, 0) << Std(history[0]);
        const QString reached = history[0].mid(last + 13).section(u')', 0, 0);
        const auto step = std::find_if(history.rbegin(), history.rend(), [](const QString& l) {
            return l.size() > 9 && l[2] == u':' && l[5] == u':';
        });
        ASSERT_NE(step, history.rend());
        EXPECT_TRUE(step->mid(9).startsWith(reached.left(20))) << Std(history.join('\n'));
    } else {
        EXPECT_FALSE(history[0].contains(QStringLiteral("끝나지 않음"))) << Std(history[0]);
    }

    StartHost(nullptr);
    // The next start finds what the cut left; the clerk resolves it; runs go on until the
    // bank has answered both batches (a few rounds at most).
    RecoverAsAClerk();

    const QStringList charges = Charges();
    EXPECT_EQ(charges.size(), 4) << Std(charges.join('\n')) << Std(output_);
    EXPECT_EQ(QSet<QString>(charges.begin(), charges.end()).size(), charges.size())
        << "charged twice:\n"
        << Std(charges.join('\n'));
    EXPECT_EQ(Column("SELECT AptID||':'||State||'|'||E1TotNo||'|'||E1JunNo||'|'||E1SucNo FROM "
                     "Apt1 ORDER BY AptID"),
              QStringList({"1:3|3|2|1", "2:3|2|1|0"}))
        << Std(output_);
    // No answer row was added twice or left unapplied.
    EXPECT_EQ(Column("SELECT COUNT(*)||'/'||SUM(State = 3) FROM Apt2"), QStringList({"5/5"}));
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, Recovery,
    ::testing::Values(Cut{"after-journal", nullptr}, Cut{"after-library", nullptr},
                      Cut{"after-mark-sent", nullptr}, Cut{"after-receipt", nullptr},
                      Cut{"before-apply", nullptr}, Cut{"after-apply", nullptr},
                      Cut{nullptr, "upload-begun"}, Cut{nullptr, "upload-stored"},
                      Cut{nullptr, "batch-sent"}, Cut{nullptr, "receipt-confirmed"}),
    [](const ::testing::TestParamInfo<Cut>& info) {
        std::string name = info.param.crashAt ? std::string("crash_") + info.param.crashAt
                                              : std::string("drop_") + info.param.dropAt;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

// A power cut at any moment: a round trip of 3,005 households is killed (SIGKILL) at a random
// instant of its run, then recovered as a clerk would. WB_KILL_ROUNDS sets the number of
// rounds (a few by default; 200 for a long soak) and WB_KILL_SEED the seed, printed so that a
// failing round can be replayed.
class RandomKill : public RecoveryBase {
protected:
    static constexpr int kAddedHouseholds = 3000;

    // The demo office with its first batch grown by 3,000 households.
    void PrepareLargeOffice(const QString& name, const QString& office = {}) {
        Reset(name, office);
        StartHost(nullptr);
        TDM1 dm;
        ASSERT_TRUE(dm.Open(folder_ + "Data/"));
        QSqlQuery q(dm.Database());
        ASSERT_TRUE(q.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            QString::number(kAddedHouseholds) +
            ") INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, "
            "State, DataNo, Dong, Ho, NabBuName) SELECT r.AptID, r.BankCode, '3519' || "
            "substr('0000000000' || i, -10), r.IcheDate, r.IcheMoney + i, r.IcheYebu, r.State, "
            "r.DataNo + i, r.Dong, CAST(1000 + i AS TEXT), r.NabBuName FROM n, (SELECT * FROM "
            "Apt2 WHERE AptID = 1 ORDER BY Apt2ID LIMIT 1) r"))
            << q.lastError().text().toStdString();
    }

    int Households() { return Column("SELECT COUNT(*) FROM Apt2").value(0).toInt(); }

    // Every household but the one the bank's rules refuse is charged, and only once; every
    // answer is applied.
    void ExpectEachChargedOnceAndAnswered(int households, const QString& where) {
        const QStringList charges = Charges();
        ASSERT_EQ(charges.size(), households - 1) << Std(where) << Std(output_);
        ASSERT_EQ(QSet<QString>(charges.begin(), charges.end()).size(), charges.size())
            << Std(where);
        ASSERT_EQ(Column("SELECT COUNT(*)||'/'||SUM(State = 3) FROM Apt2"),
                  QStringList({QStringLiteral("%1/%1").arg(households)}))
            << Std(where) << Std(output_);
        ASSERT_EQ(Column("SELECT COUNT(*) FROM Apt1 WHERE State = 3"), QStringList({"2"}))
            << Std(where) << Std(output_);
    }
};

TEST_F(RandomKill, AKillAtAnyInstantChargesNoneTwiceAndLosesNoAnswer) {
    const int rounds = qEnvironmentVariableIntValue("WB_KILL_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("WB_KILL_ROUNDS")
                           : 6;
    const unsigned seed = qEnvironmentVariableIsSet("WB_KILL_SEED")
                              ? unsigned(qEnvironmentVariableIntValue("WB_KILL_SEED"))
                              : std::random_device{}();
    std::mt19937 random(seed);
    std::cout << "WB_KILL_SEED=" << seed << std::endl;

    // How long a whole round trip takes here: the kills fall anywhere in it.
    PrepareLargeOffice("kill_measure");
    const int households = Households();
    ASSERT_EQ(households, 3005);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Cli({"--yes", "sendreceive"}), 0) << Std(output_);
    const qint64 wholeRunMs = std::max<qint64>(clock.elapsed(), 50);
    ASSERT_EQ(Column("SELECT COUNT(*) FROM Apt2 WHERE State = 3").value(0).toInt(), households);
    std::cout << "a whole round trip: " << wholeRunMs << " ms" << std::endl;

    std::uniform_int_distribution<qint64> instant(0, wholeRunMs);
    for (int round = 0; round < rounds; ++round) {
        PrepareLargeOffice(QStringLiteral("kill_round"));
        const qint64 killAfterMs = instant(random);
        QProcess run;
        StartCli(run, {"--yes", "sendreceive"});
        ASSERT_TRUE(run.waitForStarted());
        run.waitForFinished(int(killAfterMs));
        run.kill();
        run.waitForFinished();

        StartHost(nullptr);
        RecoverAsAClerk();

        ExpectEachChargedOnceAndAnswered(
            households, QStringLiteral("round %1 of seed %2, killed after %3 ms of %4 ms")
                            .arg(round)
                            .arg(seed)
                            .arg(killAfterMs)
                            .arg(wholeRunMs));
        if (HasFatalFailure()) return;
    }
}

// A full disk: the program folder's file system has about 1.1 MB left when a round trip of
// 3,005 households runs. The upload goes out, but neither the send state nor the received
// batch can be written; the run says so in Korean, keeps the bank's answer in the receive
// folder and moves nothing aside. Once the disk has room again, the clerk's recovery applies
// that kept answer.
TEST_F(RandomKill, AFullDiskKeepsTheAnswerForTheNextRun) {
    const QString disk = qEnvironmentVariable("WB_SMALL_DISK");
    if (disk.isEmpty()) GTEST_SKIP() << "no small file system of our own here";
    PrepareLargeOffice(QStringLiteral("full_disk"), disk + "/pf/");
    const int households = Households();

    // Leave about 1.1 MB free.
    struct statvfs fs {};
    ASSERT_EQ(statvfs(disk.toLocal8Bit().constData(), &fs), 0);
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    const qint64 filler = free - 1100 * 1024;
    ASSERT_GT(filler, 0);
    {
        std::ofstream out(Std(disk + "/filler"), std::ios::binary);
        out << std::string(std::size_t(filler), '\0');
        ASSERT_TRUE(out.good());
    }

    EXPECT_EQ(Cli({"--yes", "sendreceive"}), 1) << Std(output_);
    EXPECT_TRUE(output_.contains(QStringLiteral("디스크에 빈 공간이 없어"))) << Std(output_);
    EXPECT_FALSE(output_.contains(QStringLiteral("처리가 완료되었습니다"))) << Std(output_);
    EXPECT_TRUE(QDir(folder_ + "Recv/Applied").isEmpty()) << Std(output_);
    const QStringList kept = QDir(folder_ + "Recv").entryList(QDir::Files);
    EXPECT_TRUE(kept.contains("EDIBATCH", Qt::CaseInsensitive)) << Std(kept.join(' '));

    ASSERT_TRUE(QFile::remove(disk + "/filler"));
    RecoverAsAClerk();
    ExpectEachChargedOnceAndAnswered(households, QStringLiteral("after the disk was freed"));
    if (qEnvironmentVariableIsSet("WB_SHOW_OUTPUT")) std::cout << Std(output_);
}

}  // namespace
}  // namespace wardbank
