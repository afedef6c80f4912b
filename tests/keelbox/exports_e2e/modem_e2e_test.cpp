// The exports of the staged libkeelbox.so over the modem link: the library opens COM1, which
// a port link points at the sandbox modem's pseudo-terminal, runs the shipped scripts of the
// high-speed network and moves files with the line's transfer programs; the sandbox modem
// serves the same users and mailboxes as the TCP host.

#include <stdlib.h>
#include <unistd.h>

#include <QListWidget>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>
#include <fstream>

#include "keelbox/frame/settings.h"
#include "tests/keelbox/exports_e2e/exports_fixture.h"
#include "tests/keelbox/exports_e2e/user_driver.h"
#include "tests/tools/edihost/fixtures.h"
#include "tests/tools/modemhost/modem_process.h"

namespace wbtest {
namespace {

namespace fs = std::filesystem;
using keelbox::kComm;

constexpr const char* kFirstNumber = "5550100";
// The second entry is the first number with a prefix, so finding "[ 9,5550100 ]" in the log shows
// that the second entry was the one dialled.
constexpr const char* kSecondNumber = "9,5550100";

// Adds a port folder named by WARDBANK_PORTS to the base fixture, copies the demo scripts into the
// test's script folder, and writes COMM settings for COM1 with two dial entries. Each test calls
// StartModem before the export, which gives the modem ports/COM1 as its link.
class ModemExports : public ExportsE2E {
protected:
    void SetUp() override {
        ExportsE2E::SetUp();
        ports_ = dir_ / "ports";
        fs::create_directories(ports_);
        ::setenv("WARDBANK_PORTS", ports_.c_str(), 1);
        for (const auto& script :
             fs::directory_iterator(fs::path(WB_SOURCE_DIR) / "tools" / "demo" / "scripts"))
            fs::copy_file(script.path(), dir_ / "script" / script.path().filename());
        SetInt(kComm, "COM-TYPE", 2);
        SetText(kComm, "PORT", "COM1");
        SetText(kComm, "SPEED", "38400");
        SetText(kComm, "PROTOCOL", "Zmodem");
        SetText(kComm, "CONNECT1", "<고속망>");
        SetText(kComm, "PHONE1", kFirstNumber);
        SetText(kComm, "CONNECT2", "<고속망>");
        SetText(kComm, "PHONE2", kSecondNumber);
    }
    void TearDown() override {
        // The modem stops first, while the port folder it serves is still named by the
        // environment.
        modem_.Stop();
        ::unsetenv("WARDBANK_PORTS");
        ExportsE2E::TearDown();
    }

    void StartModem(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{
            "--state", (dir_ / "state").string(),  "--users", (dir_ / "users").string(),
            "--link",  (ports_ / "COM1").string(), "--log",   (dir_ / "modem.log").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_FALSE(modem_.Start(args).empty()) << "the sandbox modem did not start";
    }
    std::string ModemLog() const { return ReadFile(dir_ / "modem.log"); }

    fs::path ports_;
    modemhost::test::ModemProcess modem_;
};

class ModemProtocols : public ModemExports, public ::testing::WithParamInterface<const char*> {};

TEST_P(ModemProtocols, SendsAndTheReceiverFetchesOverTheModem) {
    SetText(kComm, "PROTOCOL", GetParam());
    // GetParam() is a const char*, so it is wrapped in std::string to compare contents. Any value
    // other than "Kermit" runs the modem as zmodem.
    StartModem({"--protocol", GetParam() == std::string("Kermit") ? "kermit" : "zmodem"});
    // The body is 16 + 30000 + 2 = 30018 bytes, more than one small block for the transfer
    // program.
    const std::string body = "first document\r\n" + std::string(30000, 'x') + "\r\n";
    AddSendFile("DATA1.TXT", "DOCA1", "APT0002;", body);
    // The driver must exist before the export call, because its timer answers the library's
    // windows while the call runs.
    UserDriver user;
    EXPECT_EQ(kb().Send(Root()), 1) << DailyLog() << ModemLog();
    EXPECT_TRUE(Contains(DailyLog(), " [1개 파일] 송신 완료되었습니다. ")) << DailyLog();

    // Switches the next Receive to the addressee, so it fetches what APT0001 just sent.
    UseAccount("APT0002", "secret2");
    EXPECT_EQ(kb().Receive(Root()), 1) << DailyLog() << ModemLog();
    // The received file is named after the document (DOCA1), not after the sent file DATA1.TXT.
    EXPECT_EQ(ReadFile(recvDir_ / "DOCA1"), body);
    EXPECT_FALSE(fs::exists(recvDir_ / "EDIBATCH"));
    EXPECT_TRUE(Contains(DailyLog(), " [1개 문서] 수신 완료되었습니다. "));
    ExpectNoSurprises(user);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ModemProtocols, ::testing::Values("Zmodem", "Kermit"));

TEST_F(ModemExports, TheSecondNumberTakesOverWhenTheFirstIsBusy) {
    StartModem({"--busy", kFirstNumber});
    AddSendFile("DATA1.TXT", "DOCB1", "APT0002;", "second number\r\n");
    UserDriver user;
    // Filled while Send runs, from inside the driver's act and later from the connected slot.
    std::vector<std::string> lines;  // the transfer window's progress list
    user.Expect(
        "transfer window", [](QWidget* w) { return w->objectName() == "TransferDialog"; },
        [&lines](QWidget* w) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("progressList"));
            ASSERT_NE(list, nullptr);
            const auto take = [list, &lines](int first, int last) {
                for (int i = first; i <= last; ++i)
                    lines.push_back(list->item(i)->text().toStdString());
            };
            // Rows that are already listed when the window is found are copied first, and the
            // connection then picks up each row added later.
            take(0, list->count() - 1);
            QObject::connect(
                list->model(), &QAbstractItemModel::rowsInserted, list,
                [take](const QModelIndex&, int first, int last) { take(first, last); });
        });
    EXPECT_EQ(kb().Send(Root()), 1) << DailyLog() << ModemLog();
    const std::string log = DailyLog();
    EXPECT_TRUE(Contains(log, "[첫번째 전화번호 접속실패]")) << log;
    EXPECT_TRUE(Contains(log, "[두번째 전화번호 시도]")) << log;
    EXPECT_TRUE(Contains(log, std::string("[ ") + kSecondNumber + " ]")) << log;
    // Said once for the call, not again for the second number.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "전송 준비중입니다."), 1) << log;
    ExpectNoSurprises(user);
}

TEST_F(ModemExports, SendReceiveWithNothingToSendStillReceives) {
    StartModem();
    Post("APT0001", "file", "WAIT1", "waiting\r\n");
    UserDriver user;
    // -5 marks an out value the export never wrote.
    int sent = -5, received = -5;
    kb().SendReceive(Root(), &sent, &received);
    EXPECT_EQ(sent, 0) << DailyLog() << ModemLog();
    EXPECT_EQ(received, 1) << DailyLog() << ModemLog();
    EXPECT_EQ(ReadFile(recvDir_ / "WAIT1"), "waiting\r\n");
    EXPECT_TRUE(Contains(DailyLog(), "송신파일이 존재하지 않아 수신만 수행합니다.")) << DailyLog();
    ExpectNoSurprises(user);
}

TEST_F(ModemExports, CarrierLostInAReceiveLeavesNoHalfFile) {
    StartModem({"--drop-in-transfer"});
    // 4 << 20 is 4 MiB, large enough that the modem's drop lands in the middle of the transfer.
    Post("APT0001", "file", "WAIT1", std::string(4 << 20, 'w'));
    UserDriver user;
    EXPECT_EQ(kb().Receive(Root()), -1) << DailyLog() << ModemLog();
    // An empty receive folder shows that the partly received file was removed, not left behind.
    EXPECT_TRUE(fs::is_empty(recvDir_)) << DailyLog();
    EXPECT_TRUE(Contains(DailyLog(), "수신작업중 오류가 발생하였습니다.[ES]")) << DailyLog();
}

TEST_F(ModemExports, NothingWaitingGivesZero) {
    StartModem();
    UserDriver user;
    EXPECT_EQ(kb().Receive(Root()), 0) << DailyLog() << ModemLog();
    EXPECT_TRUE(Contains(DailyLog(), "수신받을 EDI문서가 없습니다.")) << DailyLog();
    ExpectNoSurprises(user);
}

TEST_F(ModemExports, AMissingScriptIsNamed) {
    StartModem();
    SetText(kComm, "CONNECT1", "<전용선>");
    fs::remove(dir_ / "script" / "RECV_LEA.SCR");
    UserDriver user;
    // With CONNECT1 switched and RECV_LEA.SCR removed, Receive is expected to return -999 and log
    // the missing-script line.
    EXPECT_EQ(kb().Receive(Root()), -999);
    EXPECT_TRUE(Contains(DailyLog(), "스크립트 파일이 없습니다.")) << DailyLog();
}

TEST_F(ModemExports, SendReceiveSendsAp300AndReceivesTheBanksAnswer) {
    using namespace edihost::test;
    StartModem();
    AddSendFile("Ap3001", "AP300", "NRB0000;",
                Ap300Head("G001", "20240110", "4") +
                    Ap300Row(1, "111-11-111111", "101", "1001", 50000) +
                    Ap300Row(2, "222-222-22222", "101", "1002", 70000) + Ap300Tail(2, 120000));
    UserDriver user;
    int sent = -5, received = -5;
    EXPECT_EQ(kb().SendReceive(Root(), &sent, &received), 1);
    EXPECT_EQ(sent, 1) << DailyLog() << ModemLog();
    EXPECT_EQ(received, 1) << DailyLog() << ModemLog();
    const std::string ap400 = ReadFile(recvDir_ / "AP400");
    // Four records of 100 bytes. Offset 193 is byte 93 of the second record and 293 is byte 93 of
    // the third, so each row of the batch gets its own 5-character answer.
    ASSERT_EQ(ap400.size(), 4u * 100) << DailyLog();
    EXPECT_EQ(ap400.substr(100 + 93, 5), "Y0000");
    EXPECT_EQ(ap400.substr(200 + 93, 5), "X0012");
    ExpectNoSurprises(user);
}

TEST_F(ModemExports, DeliveryResultsArriveInTheResultFolder) {
    StartModem();
    AddSendFile("DATA1.TXT", "DOCA1", "APT0002;", "for the neighbour\r\n");
    UserDriver user;
    ASSERT_EQ(kb().Send(Root()), 1) << DailyLog() << ModemLog();
    EXPECT_EQ(kb().ResultReceiveNoDlg(Root()), 1) << DailyLog() << ModemLog();
    const std::string deliveries = ReadFile(resultDir_ / "RPTEDI");
    // One 90-byte record. The document name is padded to 7 characters at offset 4, and the
    // receiver to 11 characters at offset 20.
    ASSERT_EQ(deliveries.size(), 90u) << DailyLog();
    EXPECT_EQ(deliveries.substr(4, 7), "DOCA1  ");
    EXPECT_EQ(deliveries.substr(20, 11), "APT0002    ");
    ExpectNoSurprises(user);
}

// The transfer programs still running as children of this process.
std::vector<std::string> TransferChildren() {
    std::vector<std::string> found;
    // Entries that are not processes, or that exit before their stat is read, fail the extraction
    // and are skipped.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        long parent = 0;
        // /proc/<pid>/stat begins with the pid, the name in parentheses, the state and the parent
        // pid. Only direct children of this test process count.
        if (!(stat >> pid >> name >> state >> parent) || parent != ::getpid()) continue;
        if (name == "(rz)" || name == "(sz)" || name == "(gkermit)") found.push_back(name);
    }
    return found;
}

TEST_F(ModemExports, CancelInATransferEndsItsProgramAndKeepsNothing) {
    SetText(kComm, "PROTOCOL", "Kermit");
    StartModem({"--protocol", "kermit"});
    // 8 << 20 is 8 MiB, so the Kermit transfer is still running when the cancel click lands.
    Post("APT0001", "file", "BIG1", std::string(8 << 20, 'b'));
    UserDriver user;
    user.Expect(
        "transfer under way", [](QWidget* w) { return w->objectName() == "FileTransferWindow"; },
        [](QWidget* w) { ClickLater(ButtonOf(w, "cancel")); });
    EXPECT_EQ(kb().Receive(Root()), -1) << DailyLog() << ModemLog();
    // No pending step means the cancel act really ran during the transfer.
    EXPECT_TRUE(user.Pending().empty()) << DailyLog();
    // None of rz, sz or gkermit is left as a child once Receive has returned.
    EXPECT_TRUE(TransferChildren().empty());
    EXPECT_TRUE(fs::is_empty(recvDir_));
    EXPECT_TRUE(Contains(DailyLog(), "사용자 요청으로 시스템이 종료되었습니다.")) << DailyLog();
}

TEST_F(ModemExports, AHostThatNeverPromptsEndsTheCallAsAFailedConnection) {
    StartModem({"--no-prompt"});
    Post("APT0001", "file", "WAIT1", "waiting\r\n");
    UserDriver user;
    // The failed-connection box must be answered for Receive to return -1. Without this step the
    // driver would close the box as unexpected.
    user.AnswerBox(QStringLiteral("망접속에 실패했습니다. 다시 시도하십시요."), QMessageBox::Ok);
    EXPECT_EQ(kb().Receive(Root()), -1) << DailyLog() << ModemLog();
    EXPECT_TRUE(fs::is_empty(recvDir_));
    EXPECT_TRUE(Contains(DailyLog(), "스크립트: 시스템을 강제 단절합니다.")) << DailyLog();
}

}  // namespace
}  // namespace wbtest
