// The main job end to end: a demo program folder with two ready batches, the staged
// libkeelbox.so and the sandbox host, whose bank refuses one account. wardbank-cli runs as a
// process; the transfer window runs in this process with the library's windows answered the
// way wardbank-cli answers them.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "client/cli/unattended_windows.h"
#include "client/edi/edi_window.h"
#include "client/settings/edi_config.h"
#include "client/settings/paths.h"
#include "platform/clock/clock.h"
#include "platform/registry/registry.h"
#include "tests/client/edi/edi_fixture.h"
#include "tests/support/host_process/host_process.h"
#include "tools/demo/demo_folder.h"

namespace wardbank {
namespace {

using wbtest::Record;

// Every test gets its own scratch folder named after the test, a sandbox host and a demo program
// folder. The host must be running before PrepareDemoFolder, because the folder is pointed at the
// port the host reports.
class EdiEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        wbtest::EnsureApplication();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base_ = qEnvironmentVariable("WB_TEST_SCRATCH") + "/" + info->name() + "/";
        // The folder is cleared first so that a rerun of the same test starts from empty tables
        // and folders.
        QDir(base_).removeRecursively();
        QDir().mkpath(base_ + "state");
        Write(base_ + "users.txt", "APT0001 secret1\nNRB0000 bankpw bank\n");
        // This rule names the account the bank refuses. The X and 0001 come back later in batch
        // 2's refused row and in the history's bank result code.
        Write(base_ + "state/rules.txt", "351-00-000004 X 0001\n");
        // Port 0 lets the host choose a free port, which host_.port() reads back.
        ASSERT_TRUE(host_.Start(wbtest::EdihostProgram(),
                                {"--port", "0", "--state", Std(base_ + "state"), "--users",
                                 Std(base_ + "users.txt"), "--log", Std(base_ + "host.log")}));
        folder_ = base_ + "pf/";
        QString failure;
        ASSERT_TRUE(wbdemo::PrepareDemoFolder(
            {folder_, QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"), host_.port()}, &failure))
            << failure.toStdString();
    }
    void TearDown() override { host_.Stop(); }

    static std::string Std(const QString& s) { return s.toStdString(); }
    static void Write(const QString& path, const std::string& bytes) {
        std::ofstream(Std(path), std::ios::binary) << bytes;
    }
    // Prepends --program-folder so every run works on this test's demo folder. The output is
    // filled in and the process's exit code is returned.
    int Cli(const QStringList& command, std::string* output) {
        std::vector<std::string> args{"--program-folder", Std(folder_)};
        for (const QString& a : command)
            args.push_back(Std(a));
        return wbtest::RunProgram(WB_PROGRAM_DIR "/wardbank-cli", args, output);
    }
    // Reads a column of the demo folder's tables.
    QStringList Column(const QString& sql) {
        // Each call opens a fresh connection, so it sees whatever wardbank-cli committed. A failed
        // open gives the single entry "cannot open", which fails any expected list and shows up in
        // the message; a failed query gives an empty list.
        TDM1 dm;
        if (!dm.Open(folder_ + "Data/")) return {QStringLiteral("cannot open")};
        QStringList values;
        QSqlQuery q(dm.Database());
        if (q.exec(sql))
            while (q.next())
                values << q.value(0).toString();
        return values;
    }
    // Each batch: state, rows, own-bank transferred, other-bank transferred.
    QStringList Batches() {
        // NULL counts read as 0. For example, "2:3|2|1|0" is batch 2 in state 3 with two rows, one
        // counted in the third field and none in the fourth.
        return Column(
            "SELECT AptID||':'||State||'|'||IFNULL(E1TotNo, 0)||'|'||IFNULL(E1JunNo, 0)||"
            "'|'||IFNULL(E1SucNo, 0) FROM Apt1 ORDER BY AptID");
    }
    QString HostLog() { return QString::fromUtf8(wbtest::ReadAll(base_ + "host.log")); }

    QString base_, folder_;
    wbtest::HostProcess host_;
};

TEST_F(EdiEndToEnd, SendReceiveByTheHeadlessCommandSettlesBothBatches) {
    // Before any run, both demo batches are in state 1 and have no counts.
    EXPECT_EQ(Batches(), QStringList({"1:1|0|0|0", "2:1|0|0|0"}));
    std::string out;
    // The run exits with 0 even though one account is refused; the host log is attached to help
    // explain a failure.
    ASSERT_EQ(Cli({"sendreceive"}, &out), 0) << out << HostLog().toStdString();
    // Batch 1: two rows at bank 35 and one at bank 11 transferred; batch 2: the refused
    // account stays untransferred with the bank's code.
    EXPECT_EQ(Batches(), QStringList({"1:3|3|2|1", "2:3|2|1|0"})) << out;
    // Each row gives dong-ho, then IcheYebu, ResultID and State run together. "102-102:X00013"
    // reads as X, result 0001 and state 3; "102-101:Y00003" reads as Y, result 0000 and state 3.
    EXPECT_EQ(Column("SELECT Dong||'-'||Ho||':'||IcheYebu||ResultID||State FROM Apt2 WHERE "
                     "AptID = 2 ORDER BY DataNo"),
              QStringList({"102-101:Y00003", "102-102:X00013"}));
    EXPECT_NE(out.find("송수신"), std::string::npos) << out;
    // The history tells what went out, what the bank answered, and who was refused and why.
    ASSERT_EQ(Cli({"history", "--last", "1"}, &out), 0) << out;
    const QString last = QString::fromStdString(out);
    EXPECT_TRUE(last.contains(QStringLiteral("성공\t송신 2묶음 5건"))) << out;
    EXPECT_TRUE(last.contains(QStringLiteral("자료번호 2 102동 102호")) &&
                last.contains(QStringLiteral("은행 결과코드 0001: 잔액이 모자라")))
        << out;
    ASSERT_EQ(Cli({"history", "--run", "1"}, &out), 0) << out;
    EXPECT_NE(out.find("(이체 1건, 불능 1건)"), std::string::npos) << out;
    // The library's own steps, as its window showed them: the login came before the receive.
    const std::size_t login = out.find("[진행] 고객ID와 비밀번호를 확인하고 있습니다.");
    ASSERT_NE(login, std::string::npos) << out;
    EXPECT_NE(out.find("[진행] EDI파일 수신시작", login), std::string::npos) << out;

    // Nothing is left to send: the next run only receives, and charges nobody again.
    ASSERT_EQ(Cli({"sendreceive"}, &out), 0) << out;
    EXPECT_NE(out.find("수신할 파일이 없습니다"), std::string::npos) << out;
    // Exactly one AP300 delivered across both runs shows that the second run sent nothing again.
    EXPECT_EQ(HostLog().count("deliver AP300"), 1) << HostLog().toStdString();
    EXPECT_EQ(Batches(), QStringList({"1:3|3|2|1", "2:3|2|1|0"}));
}

TEST_F(EdiEndToEnd, ABrokenAnswerFromTheHostIsKeptAndTheRunFails) {
    // The demo batches went out and were answered; the host then delivers answers that break
    // off: one without its trailer, one cut inside a record. Each run must fail, apply nothing,
    // and keep the document in the receive folder.
    std::string out;
    // The first run settles the demo batches; the state it leaves is the reference that every
    // failed receive must leave alone.
    ASSERT_EQ(Cli({"sendreceive"}, &out), 0) << out;
    const QStringList settled = Batches();
    // The demo batches are dated the day after they were made.
    const std::string sentDate =
        Column("SELECT IcheDate FROM Apt1 WHERE AptID = 1").value(0).remove(u'-').toStdString();
    // A header record and one detail record, built from offset/text pairs, with no trailer record
    // after them.
    const std::string head =
        Record({{0, "11"}, {2, "APT0001"}, {38, sentDate}, {94, "1"}}) + Record({{0, "22"},
                                                                                 {7, "35"},
                                                                                 {49, "101"},
                                                                                 {59, "101"},
                                                                                 {79, "0001000"},
                                                                                 {93, "N"},
                                                                                 {94, "0012"}});
    // The first document stops before its trailer; the second adds a detail record cut to 40
    // bytes.
    const std::string broken[] = {head, head + Record({{0, "22"}}).substr(0, 40)};
    for (const std::string& document : broken) {
        Write(base_ + "answer.txt", document);
        // Posted from the bank's user to APT0001 as an AP400 file, so the next receive fetches it.
        ASSERT_EQ(wbtest::RunProgram(wbtest::EdihostProgram(),
                                     {"post", "--state", Std(base_ + "state"), "--to", "APT0001",
                                      "--kind", "file", "--docname", "AP400", "--from", "NRB0000",
                                      "--file", Std(base_ + "answer.txt")},
                                     &out),
                  0)
            << out;
        // Exit code 1 is expected from a receive whose document cannot be applied.
        ASSERT_EQ(Cli({"--yes", "receive"}, &out), 1) << out;
        EXPECT_NE(out.find("수신 자료 처리중 오류가 발생하였습니다."), std::string::npos) << out;
        EXPECT_NE(out.find("그대로 두었습니다"), std::string::npos) << out;
        EXPECT_EQ(Batches(), settled) << out;
        EXPECT_TRUE(QFile::exists(folder_ + "Recv/AP400")) << out;
        // Removed so that in the next pass the file check proves the new document was kept, not
        // the earlier one.
        QFile::remove(folder_ + "Recv/AP400");
    }
}

TEST_F(EdiEndToEnd, ABankMadeDocumentBecomesANewReadyBatch) {
    // A header, one detail and a trailer record. The trailer's count of 0000001 and total of 45000
    // agree with the single detail record's 0045000.
    const std::string ap200 = Record({{0, "11"},
                                      {2, "APT0001"},
                                      {12, "35"},
                                      {16, "351-22-0012345"},
                                      {38, "20261220"},
                                      {94, "1234"}}) +
                              Record({{0, "22"},
                                      {2, "00001"},
                                      {7, "35"},
                                      {9, "351-01-000001"},
                                      {23, "푸른마을"},
                                      {39, "1단지"},
                                      {49, "103"},
                                      {59, "101"},
                                      {69, "한가람"},
                                      {79, "0045000"}}) +
                              Record({{0, "33"}, {9, "0000001"}, {16, "        45000"}});
    Write(base_ + "ap200.txt", ap200);
    std::string out;
    ASSERT_EQ(wbtest::RunProgram(wbtest::EdihostProgram(),
                                 {"post", "--state", Std(base_ + "state"), "--to", "APT0001",
                                  "--kind", "ap200", "--file", Std(base_ + "ap200.txt")},
                                 &out),
              0)
        << out;
    ASSERT_EQ(Cli({"receive"}, &out), 0) << out << HostLog().toStdString();
    // AptID > 2 leaves out the two demo batches. The document must become exactly one batch in
    // state 1, with one row, 45000, and the header's date written with dashes.
    EXPECT_EQ(Column("SELECT State||'|'||TotNo||'|'||TotMoney||'|'||IcheDate FROM Apt1 WHERE "
                     "AptID > 2"),
              QStringList({"1|1|45000|2026-12-20"}))
        << out;
    // TRIM removes any padding that the fixed-width dong and ho fields carry into the row.
    EXPECT_EQ(Column("SELECT TRIM(Dong)||'-'||TRIM(Ho)||'|'||IcheMoney FROM Apt2 WHERE AptID > 2"),
              QStringList({"103-101|45000"}));
}

TEST_F(EdiEndToEnd, TheTransferWindowInModeOneThroughTheRealLibrary) {
    // The library finds the configuration under the root the client of that folder computes.
    qputenv("WARDBANK_PROGRAM_FOLDER", folder_.toUtf8());
    QString failure;
    const auto api = LoadKeelbox(QStringLiteral(WB_PROGRAM_DIR "/"), &failure);
    ASSERT_TRUE(api) << failure.toStdString();
    EdiCalls calls(*api, RegistryRootFor(folder_ + kProgramFileName));
    TDM1 dm;
    ASSERT_TRUE(dm.Open(folder_ + "Data/"));
    ScriptedMessages messages;
    QStringList log;
    TPaths paths = InitPaths(folder_);
    {
        std::string error;
        auto store = platform::registry::Store::OpenDefault(&error);
        ASSERT_TRUE(store) << error;
        const Installation installation(*store, RegistryRootFor(folder_ + kProgramFileName),
                                        folder_);
        ASSERT_TRUE(LoadFolderPaths(installation, paths));
    }
    QStringList libraryWindows;
    // Answers the library's own windows the way wardbank-cli does, and collects their lines for
    // the failure message.
    cli::UnattendedWindows answering([&](const QString& line) { libraryWindows << line; },
                                     std::nullopt);
    TfmEdi window({dm, messages, platform::clock::SystemClock(),
                   [&log](const QString& line, bool) { log << line; }},
                  &calls, paths, QStringLiteral("APT0001"), false, kModeSendReceive);
    window.show();
    // Polls until the send button can be clicked, since the window may enable it only after it is
    // shown.
    QTRY_VERIFY(window.SendButton()->isVisible() && window.SendButton()->isEnabled());
    QTest::mouseClick(window.SendButton(), Qt::LeftButton);
    // The exit button becomes enabled once the run is over; the full send and receive against the
    // host is given up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window.ExitButton()->isEnabled(), 60000);
    EXPECT_EQ(window.MsgLabel()->text(), QStringLiteral("수신된 자료의 처리가 완료되었습니다."))
        << libraryWindows.join('\n').toStdString();
    EXPECT_TRUE(window.Flow().SendSucceeded() && window.Flow().ReceiveSucceeded());
    window.close();
    qunsetenv("WARDBANK_PROGRAM_FOLDER");
    // The window path must leave the same settled batches that the headless sendreceive test
    // expects.
    EXPECT_EQ(Batches(), QStringList({"1:3|3|2|1", "2:3|2|1|0"}));
}

}  // namespace
}  // namespace wardbank
