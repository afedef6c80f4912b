// Never charged twice, never a result lost: wardbank-cli sendreceive against the sandbox host
// is cut off at every step of the send and of the receive-and-apply, by ending the process
// there or by the host dropping the connection. Then it runs again, the office resolves the
// unclear batches as a clerk would (asking the bank whether it charged them), and runs until
// both demo batches are answered. The bank's ledger must show every household charged at most
// once, and every answer applied exactly once.

#include <gtest/gtest.h>

#include <QProcess>
#include <fstream>
#include <map>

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

class Recovery : public ::testing::TestWithParam<Cut> {
protected:
    void SetUp() override {
        wbtest::EnsureApplication();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base_ = qEnvironmentVariable("WB_TEST_SCRATCH") + "/recovery_" +
                QString::fromLatin1(info->name()).replace(u'/', u'_') + "/";
        QDir(base_).removeRecursively();
        QDir().mkpath(base_ + "state");
        Write(base_ + "users.txt", "APT0001 secret1\nNRB0000 bankpw bank\n");
        Write(base_ + "state/rules.txt", "351-00-000004 X 0001\n");
        folder_ = base_ + "pf/";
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
        p.setProgram(WB_PROGRAM_DIR "/wardbank-cli");
        p.setArguments(QStringList{"--program-folder", folder_} + command);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (crashAt) env.insert("WARDBANK_CRASH_AT", crashAt);
        p.setProcessEnvironment(env);
        p.start();
        p.waitForFinished(120000);
        output_ += QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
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

    QString base_, folder_, output_;
    wbtest::HostProcess host_;
};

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

    StartHost(nullptr);
    // The next start finds what the cut left; the clerk resolves it; runs go on until the
    // bank has answered both batches (a few rounds at most).
    Cli({"unclear"});
    ResolveAsAClerk();
    for (int round = 0; round < 3; ++round) {
        Cli({"sendreceive"});
        ResolveAsAClerk();
        if (Column("SELECT COUNT(*) FROM Apt1 WHERE State = 3").value(0) == "2") break;
    }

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

}  // namespace
}  // namespace wardbank
