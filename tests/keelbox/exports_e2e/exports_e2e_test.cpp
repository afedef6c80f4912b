// The exports of the staged libkeelbox.so against the staged sandbox host: each call runs its
// real windows in this process's application object, and the modal ones are answered as a
// user would answer them.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

#include "keelbox/frame/settings.h"
#include "platform/text/cp949.h"
#include "tests/keelbox/exports_e2e/exports_fixture.h"
#include "tests/keelbox/exports_e2e/user_driver.h"
#include "tests/tools/edihost/fixtures.h"

namespace wbtest {
namespace {

namespace fs = std::filesystem;
using keelbox::kComm;
using keelbox::kUserInfo;
using platform::text::ToCp949;

// The transfer window of a kind that waits for "시 작".
bool IsWaitingTransferWindow(QWidget* w) {
    if (w->objectName() != "TransferDialog") return false;
    QAbstractButton* start = ButtonOf(w, "start");
    // The start button has to be both visible and enabled; ButtonOf can return null, and a window
    // without that button does not match.
    return start != nullptr && start->isVisible() && start->isEnabled();
}

// The delivery or receipt list window; with rows, only once it shows at least one.
bool IsResultList(QWidget* w, bool withRows = false) {
    auto* tree = w->findChild<QTreeWidget*>();
    // Matches by title prefix and requires a tree; with withRows it also needs at least one
    // top-level item, so a list that is still empty does not match.
    return w->windowTitle().startsWith(QStringLiteral("EDI 배달확인")) && tree != nullptr &&
           (!withRows || tree->topLevelItemCount() > 0);
}

// One list row: the status, document name and partner columns.
struct ListRow {
    std::string status, document, partner;
};

// Only call this on a window that IsResultList has accepted, because the tree pointer is used
// without a null check. Columns 0, 1 and 3 are read and column 2 is skipped.
std::vector<ListRow> RowsOf(QWidget* w) {
    std::vector<ListRow> rows;
    auto* tree = w->findChild<QTreeWidget*>();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(),
                        item->text(3).toStdString()});
    }
    return rows;
}

// Returns the text of the first label containing "총건수", or an empty string when there is none.
std::string TotalsOf(QWidget* w) {
    for (QLabel* label : w->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("총건수"))) return label->text().toStdString();
    return {};
}

// A loopback port nobody listens on.
int ClosedPort() {
    // Binding to port 0 with no port set makes the kernel pick a free loopback port, and
    // getsockname reads it back. The socket is closed without ever listening, so a connection to
    // that port finds nobody. If bind or getsockname fails, the result stays 0.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

using Exports = ExportsE2E;

TEST_F(Exports, SendsTwoFilesWithGeneratedHeadersAndTheReceiverSplitsThem) {
    AddSendFile("DATA1.TXT", "DOCA1", "APT0002;", "first document\r\n");
    AddSendFile("DATA2.TXT", "DOCA2", "APT0002;", "second document\r\nline two\r\n");
    UserDriver user;
    // Send returns how many files it sent: both files listed in the header entries count.
    EXPECT_EQ(kb().Send(Root()), 2);
    EXPECT_TRUE(Contains(DailyLog(), " [2개 파일] 송신 완료되었습니다. ")) << DailyLog();
    EXPECT_TRUE(Contains(HostLog(), "documents 2 delivered 2 refused 0")) << HostLog();

    // Logging in as the receiving partner makes the next Receive collect what APT0001 just sent to
    // APT0002.
    UseAccount("APT0002", "secret2");
    EXPECT_EQ(kb().Receive(Root()), 2);
    EXPECT_EQ(ReadFile(recvDir_ / "DOCA1"), "first document\r\n");
    EXPECT_EQ(ReadFile(recvDir_ / "DOCA2"), "second document\r\nline two\r\n");
    // The received batch is split into one file per document name, and no batch file named
    // EDIBATCH is left in the folder.
    EXPECT_FALSE(fs::exists(recvDir_ / "EDIBATCH"));
    EXPECT_TRUE(Contains(DailyLog(), " [2개 문서] 수신 완료되었습니다. "));
    ExpectNoSurprises(user);
}

TEST_F(Exports, CompressedDocumentsTravelBothWays) {
    // The body is 4004 bytes of two long runs: 2000 + 2 + 2000 + 2. Data like this packs well
    // below its size.
    const std::string body = std::string(2000, 'a') + "\r\n" + std::string(2000, 'b') + "\r\n";
    AddSendFile("DATA1.TXT", "DOCZ1", "APT0002;", body);
    // COMPRESSCHECK makes the sender pack the document.
    SetInt(kUserInfo, "COMPRESSCHECK", 1);
    UserDriver user;
    EXPECT_EQ(kb().Send(Root()), 1);
    EXPECT_TRUE(Contains(HostLog(), "documents 1 delivered 1")) << HostLog();

    // The host hands out packed what arrived packed; the receiver unpacks it.
    StartHost({"--compress", "marked"});
    UseAccount("APT0002", "secret2");
    EXPECT_EQ(kb().Receive(Root()), 1);
    EXPECT_EQ(ReadFile(recvDir_ / "DOCZ1"), body);
    const std::string log = HostLog();
    const std::size_t at = log.find("receive: 1 documents, ");
    ASSERT_NE(at, std::string::npos) << log;
    // The number that follows "receive: 1 documents, " (22 characters) must be under 4004 / 4 =
    // 1001. That shows the document went out packed.
    EXPECT_LT(std::stoul(log.substr(at + 22)), body.size() / 4) << log;
    EXPECT_FALSE(fs::exists(recvDir_ / "DOCZ1.gz"));
    ExpectNoSurprises(user);
}

TEST_F(Exports, ReceiveWithNothingWaitingGivesZero) {
    UserDriver user;
    EXPECT_EQ(kb().Receive(Root()), 0);
    EXPECT_TRUE(Contains(DailyLog(), "수신받을 문서가 없습니다.")) << DailyLog();
    EXPECT_TRUE(Contains(DailyLog(), "LOG 수행종료"));
    EXPECT_TRUE(fs::is_empty(recvDir_));
    ExpectNoSurprises(user);
}

TEST_F(Exports, SendReceiveSendsAp300AndReceivesTheBanksAnswer) {
    using namespace edihost::test;
    AddSendFile("Ap3001", "AP300", "NRB0000;",
                Ap300Head("G001", "20240110", "4") +
                    Ap300Row(1, "111-11-111111", "101", "1001", 50000) +
                    Ap300Row(2, "222-222-22222", "101", "1002", 70000) + Ap300Tail(2, 120000));
    UserDriver user;
    // The -5 starting values show that SendReceive wrote both counts itself.
    int sent = -5, received = -5;
    EXPECT_EQ(kb().SendReceive(Root(), &sent, &received), 1);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(received, 1);
    // One session for the send and one for the receive.
    EXPECT_EQ(HostSessions(), 2);
    const std::string ap400 = ReadFile(recvDir_ / "AP400");
    // Four 100-byte records. Offset 93 of records 1 and 2 holds each row's answer: Y0000 for the
    // first account, and X0012 for 222-222-22222, taken from the fixture's rules.txt.
    ASSERT_EQ(ap400.size(), 4u * 100) << DailyLog();
    EXPECT_EQ(ap400.substr(100 + 93, 5), "Y0000");
    EXPECT_EQ(ap400.substr(200 + 93, 5), "X0012");
    ExpectNoSurprises(user);
}

TEST_F(Exports, SendReceiveWhoseReceiveIsRefusedStillSettlesTheDeliveredSend) {
    using namespace edihost::test;
    // The host takes the AP300 and hands it to the bank, then refuses the receive.
    StartHost({"--refuse", "RECEIVE_MSG"});
    AddSendFile("Ap3001", "AP300", "NRB0000;",
                Ap300Head("G001", "20240110", "4") +
                    Ap300Row(1, "111-11-111111", "101", "1001", 50000) + Ap300Tail(1, 50000));
    // DELETECHECK removes sent files from the send folder; the check below expects it to have been
    // applied even though the receive was refused.
    SetInt(kUserInfo, "DELETECHECK", 1);
    SetInt(kUserInfo, "MESSAGECHECK", 0);  // notices as boxes, as the office sees them
    UserDriver user;
    // The send notice comes as soon as the host has the file, before the receive's refusal.
    user.AnswerBox(QStringLiteral(" [1개 파일] 송신 완료되었습니다. "), QMessageBox::Ok)
        .AnswerBox(QStringLiteral("요청하신 업무를 처리할 수 없습니다."), QMessageBox::Ok);
    int sent = -5, received = -5;
    EXPECT_EQ(kb().SendReceive(Root(), &sent, &received), 1);
    EXPECT_EQ(sent, 1);
    // The refused receive reports -1, while the send is still counted as 1.
    EXPECT_EQ(received, -1);
    EXPECT_TRUE(fs::is_empty(sendDir_));  // DELETECHECK applied: nothing is sent twice
    EXPECT_TRUE(Contains(HostLog(), "bank: AP400 to APT0001")) << HostLog();
    EXPECT_TRUE(Contains(HostLog(), "refused as asked: RECEIVE_MSG_NRA"));
    EXPECT_TRUE(Contains(DailyLog(), "파일 송수신중지.")) << DailyLog();
    ExpectNoSurprises(user);
}

TEST_F(Exports, SendReceiveWhosePreparationFailsNeverReceives) {
    // A document is waiting on the host, so if it is missing from the receive folder afterwards,
    // no receive took place.
    Post("APT0001", "file", "WAIT1", "waiting\r\n");
    // An empty SENDDIR makes the send side fail before any connection, giving sent = -20 and
    // received = -999.
    SetText(kUserInfo, "SENDDIR", "");
    UserDriver user;
    int sent = -5, received = -5;
    EXPECT_EQ(kb().SendReceive(Root(), &sent, &received), 1);
    EXPECT_EQ(sent, -20);
    EXPECT_EQ(received, -999);
    EXPECT_EQ(HostSessions(), 0) << HostLog();
    EXPECT_FALSE(fs::exists(recvDir_ / "WAIT1"));
    ExpectNoSurprises(user);
}

TEST_F(Exports, ReReceiveStartedByTheUserGetsFetchedDocumentsAgain) {
    Post("APT0001", "file", "R1", "one\r\n");
    Post("APT0001", "file", "R2", "two\r\n");
    // The first receive fetches R1 and R2. They are then deleted locally and R3 is added, so all
    // three files show up only if the re-receive asks for both received and unreceived documents.
    ASSERT_EQ(kb().Receive(Root()), 2);
    fs::remove(recvDir_ / "R1");
    fs::remove(recvDir_ / "R2");
    Post("APT0001", "file", "R3", "three\r\n");

    int defaultChoice = -1;
    UserDriver user;
    user.Expect("re-receive window", IsWaitingTransferWindow, [&](QWidget* w) {
        auto* status = w->findChild<QComboBox*>("statusChoice");
        // The window's starting status choice is kept so the test can check it after the export
        // returns.
        defaultChoice = status->currentIndex();
        status->setCurrentIndex(2);  // 기수신+미수신
        // Documents of this very minute lie after the default end of the period.
        auto* toYear = w->findChild<QSpinBox*>("toYear");
        toYear->setValue(toYear->value() + 1);
        ClickLater(ButtonOf(w, "start"));
    });
    EXPECT_EQ(kb().ReReceive(Root()), 3);
    EXPECT_EQ(defaultChoice, 1);  // 기수신
    EXPECT_EQ(ReadFile(recvDir_ / "R1"), "one\r\n");
    EXPECT_EQ(ReadFile(recvDir_ / "R2"), "two\r\n");
    EXPECT_EQ(ReadFile(recvDir_ / "R3"), "three\r\n");
    EXPECT_TRUE(Contains(HostLog(), "receive: 3 documents")) << HostLog();
    EXPECT_TRUE(Contains(HostLog(), "(S2)"));
    ExpectNoSurprises(user);
}

TEST_F(Exports, ReReceiveWithFromAfterToWaitsUntilTheUserClosesIt) {
    Post("APT0001", "file", "R1", "one\r\n");
    QStringList progress;
    UserDriver user;
    user.Expect("re-receive window", IsWaitingTransferWindow,
                [](QWidget* w) {
                    w->findChild<QSpinBox*>("fromYear")->setValue(2100);
                    ClickLater(ButtonOf(w, "start"));
                })
        .Expect(
            "the window after the refused start",
            [](QWidget* w) {
                auto* list = w->findChild<QListWidget*>("progressList");
                return IsWaitingTransferWindow(w) && list != nullptr && list->count() > 0;
            },
            [&](QWidget* w) {
                auto* list = w->findChild<QListWidget*>("progressList");
                for (int i = 0; i < list->count(); ++i)
                    progress << list->item(i)->text();
                ClickLater(ButtonOf(w, "close"));
            },
            true);
    // With the start refused and the window closed by the user, ReReceive returns -999, opens no
    // session and leaves R1 on the host.
    EXPECT_EQ(kb().ReReceive(Root()), -999);
    EXPECT_EQ(
        progress,
        QStringList{QStringLiteral("설정된 재수신조건 From날짜가 To날짜 보다 큽니다.[오류]")});
    EXPECT_EQ(HostSessions(), 0);
    EXPECT_FALSE(fs::exists(recvDir_ / "R1"));
    ExpectNoSurprises(user);
}

TEST_F(Exports, ReReceiveExPlainModeStartsByItselfOtherModesShowTheGivenConditions) {
    Post("APT0001", "file", "X1", "x one\r\n");
    {
        UserDriver user;
        // Mode 1 starts at once with no window, which is why this UserDriver expects nothing and
        // the single waiting document arrives.
        EXPECT_EQ(kb().ReReceiveEx(Root(), "", "", 1, 2000, 1, 1, 0, 0, 0, 2099, 12, 31, 23, 59),
                  1);
        EXPECT_EQ(ReadFile(recvDir_ / "X1"), "x one\r\n");
        ExpectNoSurprises(user);
    }
    fs::remove(recvDir_ / "X1");

    std::string partner, document;
    int fromYear = 0, toMinute = 0;
    UserDriver user;
    user.Expect("re-receive window", IsWaitingTransferWindow, [&](QWidget* w) {
        partner = w->findChild<QLineEdit*>("partnerId")->text().toStdString();
        document = w->findChild<QLineEdit*>("documentName")->text().toStdString();
        fromYear = w->findChild<QSpinBox*>("fromYear")->value();
        toMinute = w->findChild<QSpinBox*>("toMinute")->value();
        ClickLater(ButtonOf(w, "start"));
    });
    // With mode 0 the window opens filled with the given conditions, and the handler above reads
    // them back before starting.
    EXPECT_EQ(kb().ReReceiveEx(Root(), "X1", "HOST", 0, 2000, 1, 1, 0, 0, 99, 2099, 12, 31, 23, 59),
              1);
    EXPECT_EQ(partner, "HOST");
    EXPECT_EQ(document, "X1");
    EXPECT_EQ(fromYear, 2000);
    EXPECT_EQ(toMinute, 59);
    EXPECT_EQ(ReadFile(recvDir_ / "X1"), "x one\r\n");
    EXPECT_TRUE(Contains(HostLog(), "receive: 1 documents, ")) << HostLog();
    EXPECT_TRUE(Contains(HostLog(), "(S3)"));
    ExpectNoSurprises(user);
}

TEST_F(Exports, KoreanPasswordAndDocumentNameConditionReachTheHostAsCp949) {
    // The host keeps its users file in CP949; the password is stored scrambled from its
    // CP949 bytes, as the settings windows store it.
    const std::string password = ToCp949("비번1");
    // Replaces the default users file so the host expects APT0001's password in its CP949 bytes.
    WriteFile(dir_ / "users", "APT0001 " + password + "\nNRB0000 bankpw bank\n");
    UseAccount("APT0001", password);
    Post("APT0001", "file", "자료", "korean name\r\n");
    Post("APT0001", "file", "OTHER", "other name\r\n");
    std::string shownName;
    UserDriver user;
    user.Expect("re-receive window", IsWaitingTransferWindow, [&](QWidget* w) {
        shownName = w->findChild<QLineEdit*>("documentName")->text().toStdString();
        w->findChild<QComboBox*>("statusChoice")->setCurrentIndex(0);  // 미수신
        ClickLater(ButtonOf(w, "start"));
    });
    const std::string document = ToCp949("자료");
    // The document name goes in as CP949; the window shows it as "자료" in UTF-8, and only the
    // matching document is fetched, not OTHER.
    EXPECT_EQ(kb().ReReceiveEx(Root(), document.c_str(), "", 0, 2000, 1, 1, 0, 0, 0, 2099, 12, 31,
                               23, 59),
              1);
    EXPECT_EQ(shownName, "자료");
    // u8path turns the UTF-8 literal into a path, so the file name on disk is checked in UTF-8
    // form.
    EXPECT_EQ(ReadFile(recvDir_ / fs::u8path("자료")), "korean name\r\n");
    EXPECT_FALSE(fs::exists(recvDir_ / "OTHER"));
    EXPECT_TRUE(Contains(HostLog(), "receive: 1 documents")) << HostLog();
    // The login check takes the caller's CP949 password as it is.
    const std::string port = std::to_string(host_.port());
    const std::string folder = resultDir_.string();
    // A return value of 1 together with no "wrong password" in the host log shows that the CP949
    // password reached the host unchanged.
    EXPECT_EQ(kb().Login_NoneVisual("APT0001", password.c_str(), folder.c_str(), "127.0.0.1",
                                    port.c_str(), ToCp949("아던트EDI").c_str(), "10"),
              1);
    EXPECT_FALSE(Contains(HostLog(), "wrong password"));
    ExpectNoSurprises(user);
}

TEST_F(Exports, ResultListsWithoutWindowWriteTheirFiles) {
    UserDriver user;
    // With nothing on the host, both list exports still return 1, log that there is nothing to
    // fetch and write no RPTEDI file.
    EXPECT_EQ(kb().ResultReceiveNoDlg(Root()), 1);
    EXPECT_EQ(kb().GetResultReceiveNoDlg(Root()), 1);
    EXPECT_TRUE(Contains(DailyLog(), "수신받을 배달결과가 없습니다.")) << DailyLog();
    EXPECT_TRUE(Contains(DailyLog(), "수신받을 결과리스트가 없습니다."));
    EXPECT_FALSE(fs::exists(resultDir_ / "RPTEDI"));

    AddSendFile("DATA1.TXT", "DOCA1", "APT0002;", "for the neighbour\r\n");
    ASSERT_EQ(kb().Send(Root()), 1);
    Post("APT0001", "file", "IN1", "incoming\r\n");
    EXPECT_EQ(kb().ResultReceiveNoDlg(Root()), 1);
    const std::string deliveries = ReadFile(resultDir_ / "RPTEDI");
    // One 90-byte record with fixed-width fields: the document name at offset 4 (7 wide), the
    // partner at 20 (11 wide) and the status flag at 53.
    ASSERT_EQ(deliveries.size(), 90u) << DailyLog();
    EXPECT_EQ(deliveries.substr(4, 7), "DOCA1  ");
    EXPECT_EQ(deliveries.substr(20, 11), "APT0002    ");
    EXPECT_EQ(deliveries.substr(53, 1), "0");  // not fetched yet

    EXPECT_EQ(kb().GetResultReceiveNoDlg(Root()), 1);
    const std::string receipts = ReadFile(resultDir_ / "RPTRECV");
    ASSERT_EQ(receipts.size(), 90u);
    EXPECT_EQ(receipts.substr(4, 7), "IN1    ");
    // Documents posted by the test helper come from HOST, padded to the same 11-character field.
    EXPECT_EQ(receipts.substr(20, 11), "HOST       ");
    ExpectNoSurprises(user);
}

TEST_F(Exports, ResultCheckFetchesDeliveryResultsInASecondSessionAndShowsThem) {
    AddSendFile("DATA1.TXT", "DOCA1", "APT0002;", "for the neighbour\r\n");
    SetInt(kUserInfo, "RESULTCHECK", 1);
    std::vector<ListRow> rows;
    std::string totals;
    bool fetchButtons = true;
    UserDriver user;
    user.Expect(
        "delivery list", [](QWidget* w) { return IsResultList(w); },
        [&](QWidget* w) {
            rows = RowsOf(w);
            totals = TotalsOf(w);
            // The delivery list shown after a RESULTCHECK send is checked for a visible "전체수신"
            // button; the test expects none.
            QAbstractButton* all = ButtonOf(w, QStringLiteral("전체수신"));
            fetchButtons = all != nullptr && all->isVisible();
            ClickLater(ButtonOf(w, QStringLiteral("확인")));
        });
    EXPECT_EQ(kb().Send(Root()), 1);
    // The delivery results are fetched in a second session right after the send, with one record.
    EXPECT_EQ(HostSessions(), 2) << HostLog();
    EXPECT_TRUE(Contains(HostLog(), "GET_SENDRSLT: 1 records"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "미수신");
    EXPECT_EQ(rows[0].document, "DOCA1");
    EXPECT_EQ(rows[0].partner, "APT0002");
    EXPECT_TRUE(Contains(totals, "배달완료: 1건")) << totals;
    EXPECT_FALSE(fetchButtons);
    ExpectNoSurprises(user);
}

TEST_F(Exports, ResultListWindowsFetchEverythingOnRequest) {
    AddSendFile("DATA1.TXT", "DOCA1", "APT0002;", "for the neighbour\r\n");
    ASSERT_EQ(kb().Send(Root()), 1);
    Post("APT0001", "file", "IN1", "incoming\r\n");
    struct Case {
        // A member pointer to either windowed export lets one loop run both lists with the same
        // script of answers.
        KeelboxExports::RootFn KeelboxExports::*call;
        std::string document, partner;
    } cases[] = {{&KeelboxExports::ResultReceive, "DOCA1", "APT0002"},
                 {&KeelboxExports::GetResultReceive, "IN1", "HOST"}};
    for (const Case& c : cases) {
        std::vector<ListRow> rows;
        UserDriver user;
        // No list file yet: the window says so, then fetches on "전체수신".
        user.AnswerBox(QStringLiteral("해당자료가없습니다"), QMessageBox::Ok)
            .Expect(
                "empty list", [](QWidget* w) { return IsResultList(w); },
                [](QWidget* w) { ClickLater(ButtonOf(w, QStringLiteral("전체수신"))); })
            .Expect(
                "list with rows", [](QWidget* w) { return IsResultList(w, true); },
                [&](QWidget* w) {
                    rows = RowsOf(w);
                    ClickLater(ButtonOf(w, QStringLiteral("확인")));
                },
                true);
        // The windowed list exports return 0 once the user closes the list with "확인".
        EXPECT_EQ((kb().*c.call)(Root()), 0);
        ASSERT_EQ(rows.size(), 1u) << c.document;
        EXPECT_EQ(rows[0].document, c.document);
        EXPECT_EQ(rows[0].partner, c.partner);
        ExpectNoSurprises(user);
    }
}

TEST_F(Exports, LoginWithoutWindow) {
    UserDriver user;
    const std::string port = std::to_string(host_.port());
    const std::string folder = resultDir_.string();
    const std::string display = ToCp949("아던트EDI");
    // Only the password and the port vary between the three attempts.
    const auto login = [&](const char* password, const std::string& to) {
        return kb().Login_NoneVisual("APT0001", password, folder.c_str(), "127.0.0.1", to.c_str(),
                                     display.c_str(), "10");
    };
    EXPECT_EQ(login("secret1", port), 1);
    EXPECT_EQ(login("wrong", port), -2);
    // An unreachable host gives the same -2 as a wrong password.
    EXPECT_EQ(login("secret1", std::to_string(ClosedPort())), -2);
    // Two sessions: the good login and the wrong password. The attempt on the closed port never
    // connects.
    EXPECT_EQ(HostSessions(), 2);
    EXPECT_TRUE(Contains(HostLog(), "APT0001 logout")) << HostLog();
    EXPECT_TRUE(Contains(HostLog(), "wrong password"));
    ExpectNoSurprises(user);
}

TEST_F(Exports, AppendCheckAppendsOrReplacesADocumentReceivedTwice) {
    struct Case {
        int append;
        std::string expected;
    } cases[] = {{1, "old\r\nfirst\r\nsecond\r\n"}, {0, "second\r\n"}};
    for (const Case& c : cases) {
        // The file is rewritten and both documents are posted again on each pass, so the second
        // case does not start from the first case's result.
        WriteFile(recvDir_ / "DOCX", "old\r\n");
        Post("APT0001", "file", "DOCX", "first\r\n");
        Post("APT0001", "file", "DOCX", "second\r\n");
        SetInt(kUserInfo, "APPENDCHECK", c.append);
        UserDriver user;
        EXPECT_EQ(kb().Receive(Root()), 2);
        EXPECT_EQ(ReadFile(recvDir_ / "DOCX"), c.expected) << "APPENDCHECK " << c.append;
        ExpectNoSurprises(user);
    }
}

TEST_F(Exports, ReceivedNoticeIsOfferedWhenTheWindowCloses) {
    const std::string notice = ToCp949("관리비 이체 안내\r\n점검 시간: 02:00-04:00\r\n");
    for (bool yes : {true, false}) {
        // An empty document name, so the post is sent without --docname.
        Post("APT0001", "notice", "", notice);
        QStringList lines;
        UserDriver user;
        user.AnswerBox(QStringLiteral("공지사항을 보시겠습니까?"),
                       yes ? QMessageBox::Yes : QMessageBox::No);
        if (yes)
            user.Expect(
                "notice window", [](QWidget* w) { return w->objectName() == "NoticeWindow"; },
                [&](QWidget* w) {
                    auto* list = w->findChild<QListWidget*>("lines");
                    for (int i = 0; i < list->count(); ++i)
                        lines << list->item(i)->text();
                    ClickLater(ButtonOf(w, QStringLiteral("닫기")));
                });
        EXPECT_EQ(kb().Receive(Root()), 1);
        // The notice is stored as notice.inf in the result folder with its CP949 bytes unchanged,
        // and no INFOR file is left among the received documents.
        EXPECT_EQ(ReadFile(resultDir_ / "notice.inf"), notice);
        EXPECT_FALSE(fs::exists(recvDir_ / "INFOR"));
        // The notice window appears only when the question is answered Yes.
        EXPECT_EQ(user.Saw("NoticeWindow"), yes);
        if (yes) {
            EXPECT_EQ(lines, QStringList({QStringLiteral("관리비 이체 안내"),
                                          QStringLiteral("점검 시간: 02:00-04:00")}));
        }
        ExpectNoSurprises(user);
    }
}

TEST_F(Exports, UpgradeDocumentsApplyTheirRegistryUpdateWhenTheWindowCloses) {
    Post("APT0001", "upgrade", "UP005",
         "S0COMM/HOST-TIMEOUTDEF0=240\r\nI0USERINFO/PPP_ENABLE=1\r\n");
    Post("APT0001", "upgrade", "UP999", "echo upgraded\r\n");
    UserDriver user;
    // The box counts two applied values: one text setting and one integer setting from UP005.
    user.AnswerBox(QStringLiteral("레지스트리값 변경 성공 [2개]"), QMessageBox::Ok);
    EXPECT_EQ(kb().Receive(Root()), 2);
    EXPECT_EQ(TextValue(kComm, "HOST-TIMEOUTDEF0"), "240");
    EXPECT_EQ(IntValue(kUserInfo, "PPP_ENABLE"), 1);
    EXPECT_FALSE(fs::exists(resultDir_ / "UPREG.DAT"));
    // The second upgrade document is written to the result folder as UPAUTO.BAT, and no UPREG.DAT
    // is left behind.
    EXPECT_EQ(ReadFile(resultDir_ / "UPAUTO.BAT"), "echo upgraded\r\n");
    ExpectNoSurprises(user);
}

TEST_F(Exports, UpgradeFilesLeaveTheMarkerInTheLibrarysBaseFolder) {
    // The base folder is the parent of SCRIPTDIR: the scratch folder here, the program folder
    // in an installation.
    Post("APT0001", "upgrade", "UP001", "new program\r\n");
    UserDriver user;
    user.AnswerBox(QStringLiteral("업그레이드 파일이 수신되었습니다."), QMessageBox::Ok);
    EXPECT_EQ(kb().Receive(Root()), 1);
    EXPECT_EQ(ReadFile(resultDir_ / "EDIUP.EXE"), "new program\r\n");
    // dir_ is the parent of the fixture's script folder, so the marker lands there.
    EXPECT_TRUE(fs::exists(dir_ / "keelbox.up"));
    ExpectNoSurprises(user);
}

TEST_F(Exports, RegistryUpdateExportAppliesUpregDatOfTheResultFolder) {
    // The service writes its files in CP949; the store keeps UTF-8 for every reader.
    WriteFile(resultDir_ / "UPREG.DAT", "S0USERINFO/SENDDIR=" + ToCp949("/data/보내기") +
                                            "\r\nI0USERINFO/DELETECHECK=1\r\nX0COMM/SKIP=1\r\n");
    char out[1024] = {};
    UserDriver user;
    user.AnswerBox(QStringLiteral("레지스트리값 변경 성공 [2개]"), QMessageBox::Ok);
    // out receives the result folder path.
    EXPECT_EQ(kb().RegistryUpdate(Root(), out), 1);
    EXPECT_EQ(std::string(out), resultDir_.string());
    EXPECT_EQ(TextValue(kUserInfo, "SENDDIR"), "/data/보내기");
    EXPECT_EQ(IntValue(kUserInfo, "DELETECHECK"), 1);
    // -12345 is IntValue's value for a setting that was never written, so the X0 line changed
    // nothing.
    EXPECT_EQ(IntValue(kComm, "SKIP"), -12345);
    EXPECT_FALSE(fs::exists(resultDir_ / "UPREG.DAT"));

    // Nothing to apply: done, without a box.
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(kb().Upgrade(Root(), out), 1);
    EXPECT_EQ(std::string(out), resultDir_.string());
    ExpectNoSurprises(user);
}

TEST_F(Exports, EmptyRootIsRefusedByEveryExport) {
    int sent = 7, received = 7;
    char out[256] = {};
    // Every export that takes a root, each called with an empty one.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"Send", [&] { return kb().Send(""); }},
        {"Receive", [&] { return kb().Receive(""); }},
        {"SendReceive", [&] { return kb().SendReceive("", &sent, &received); }},
        {"ReReceive", [&] { return kb().ReReceive(""); }},
        {"ReReceiveEx",
         [&] { return kb().ReReceiveEx("", "", "", 0, 2000, 1, 1, 0, 0, 0, 2099, 1, 1, 0, 0); }},
        {"ResultReceiveNoDlg", [&] { return kb().ResultReceiveNoDlg(""); }},
        {"GetResultReceiveNoDlg", [&] { return kb().GetResultReceiveNoDlg(""); }},
        {"ResultReceive", [&] { return kb().ResultReceive(""); }},
        {"GetResultReceive", [&] { return kb().GetResultReceive(""); }},
        {"GetRegInfo", [&] { return kb().GetRegInfo("", out); }},
        {"RegistryUpdate", [&] { return kb().RegistryUpdate("", out); }},
        {"Upgrade", [&] { return kb().Upgrade("", out); }}};
    for (const auto& [name, call] : calls) {
        UserDriver user;
        user.AnswerBox(QStringLiteral("RegistryKey 오류"), QMessageBox::Ok);
        // Each export must show the "RegistryKey 오류" box and return -777.
        EXPECT_EQ(call(), -777) << name;
        ExpectNoSurprises(user);
    }
    // The output arguments and the buffer keep their starting values, and no call reached the
    // host.
    EXPECT_EQ(sent, 7);
    EXPECT_EQ(received, 7);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(HostSessions(), 0);
}

TEST_F(Exports, PppLinkWithoutADialupEntryNeverReachesTheHost) {
    // COM-TYPE 1 selects the PPP link. With no PPP-SCRIPT set, Send returns -666 and Receive -999
    // before any session opens.
    SetInt(kComm, "COM-TYPE", 1);  // "PPP-SCRIPT" missing: no entry to dial
    AddSendFile("DATA1.TXT", "DOCA1", "APT0002;", "for the neighbour\r\n");
    UserDriver user;
    EXPECT_EQ(kb().Send(Root()), -666);
    EXPECT_EQ(kb().Receive(Root()), -999);
    EXPECT_TRUE(Contains(DailyLog(), "먼저 PPP접속 설정을 확인하시기 바랍니다.")) << DailyLog();
    EXPECT_EQ(HostSessions(), 0);
    ExpectNoSurprises(user);
}

}  // namespace
}  // namespace wbtest
