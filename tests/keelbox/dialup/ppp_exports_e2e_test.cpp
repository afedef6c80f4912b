// The dial-up exports and a PPP send through the staged libkeelbox.so: the sandbox dial-up
// service plays the machine's, the sandbox EDI host sits behind the connection on loopback,
// and the library's message boxes are answered as a user would.

#include <dlfcn.h>

#include "keelbox/crypto/random.h"
#include "keelbox/frame/settings.h"
#include "keelbox/frame/stored_password.h"
#include "platform/dialup/dialup_service.h"
#include "tests/keelbox/dialup/dialup_host_fixture.h"
#include "tests/keelbox/exports_e2e/exports_fixture.h"
#include "tests/keelbox/exports_e2e/user_driver.h"

namespace wbtest {
namespace {

using keelbox::kComm;
using keelbox::kUserInfo;
using Dialup = int (*)(const char*, int);
// Entry 0's name; the tests check that it survives a disconnect through the export and is gone
// after a send.
constexpr char kEntry0[] = "아던트EDI";

// Every call opens the staged library again; a null result covers both a library that does not
// load and a missing symbol.
Dialup Export(const char* name) {
    void* handle = dlopen(WB_PROGRAM_DIR "/libkeelbox.so", RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? reinterpret_cast<Dialup>(dlsym(handle, name)) : nullptr;
}

class PppExports : public ExportsE2E {
protected:
    // Entry 0 gets the user and password the sandbox service accepts, since Start passes
    // ppp01:pw01.
    void SetUp() override {
        ExportsE2E::SetUp();
        connect_ = Export("ConnectPPP");
        disconnect_ = Export("DisconnectPPP");
        ASSERT_NE(connect_, nullptr);
        ASSERT_NE(disconnect_, nullptr);
        SetPppEntry(0, "ppp01", "pw01", "1234567");
    }

    void SetPppEntry(int n, const std::string& user, const std::string& password,
                     const std::string& number) {
        // Both values are encoded before storage; an empty user or password is stored as empty
        // text, which is how entry 1 is made incomplete below.
        const auto id = keelbox::EncodePppText(user, keelbox::DefaultRandom());
        const auto pwd = keelbox::EncodePppText(password, keelbox::DefaultRandom());
        SetText(kComm, keelbox::NumberedName("PPP-ID", n), user.empty() ? "" : *id);
        SetText(kComm, keelbox::NumberedName("PPP-PWD", n), password.empty() ? "" : *pwd);
        SetText(kComm, keelbox::NumberedName("PPP-NUM", n), number);
    }

    // One call answered at its one box; the box's text must contain part.
    int Call(Dialup fn, int index, const std::string& part) {
        UserDriver user;
        // The driver answers a box whose text contains part with Ok; an empty Pending afterwards
        // shows that such a box appeared.
        user.AnswerBox(QString::fromStdString(part), QMessageBox::Ok);
        const int result = fn(Root(), index);
        EXPECT_TRUE(user.Pending().empty()) << "no box with " << part;
        EXPECT_TRUE(user.UnexpectedBoxes().empty()) << user.UnexpectedBoxes().front();
        return result;
    }

    Dialup connect_ = nullptr;
    Dialup disconnect_ = nullptr;
    DialupSandbox dialup_;
};

TEST_F(PppExports, DisconnectWithNothingConnectedIsDone) {
    ASSERT_TRUE(dialup_.Start());
    // With index -1 and no connection the box still appears, yet the call returns 1.
    EXPECT_EQ(Call(disconnect_, -1, "연결된 PPP접속이 없습니다."), 1);
}

TEST_F(PppExports, ConnectWithoutAnIndexDialsEntryZeroWithThePrefixAndDisconnectEndsIt) {
    ASSERT_TRUE(dialup_.Start());
    SetInt(kComm, "MODEM-EXTUSE", 1);
    SetText(kComm, "MODEM-EXTNUM", "9");
    // Index -1 dials entry 0; MODEM-EXTUSE 1 with MODEM-EXTNUM "9" puts ",9,," before the stored
    // number, as NumberWithPrefix does.
    EXPECT_EQ(Call(connect_, -1, "PPP서버에 연결이 성공되었습니다."), 1);
    EXPECT_TRUE(Contains(dialup_.Log(), "dial 아던트EDI number ,9,,1234567 user ppp01"))
        << dialup_.Log();
    ASSERT_EQ(dialup_.Connections().size(), 1u);

    // Another entry's connection is not this entry's to end.
    EXPECT_EQ(Call(disconnect_, 1, "연결된 PPP접속이 없습니다."), -888);
    EXPECT_EQ(dialup_.Connections().size(), 1u);
    EXPECT_EQ(Call(disconnect_, -1, "PPP접속이 단절되었습니다."), 1);
    EXPECT_TRUE(dialup_.Connections().empty());
    EXPECT_TRUE(dialup_.HasEntry(kEntry0)) << "the exports keep their entry";
}

TEST_F(PppExports, IncompleteSettingsAndAMissingServiceAreSaidBeforeAnyDial) {
    ASSERT_TRUE(dialup_.Start());
    SetPppEntry(1, "ppp01", "", "1234567");
    // Entry 1 has no password, so the call stops with -777 before any dial.
    EXPECT_EQ(Call(connect_, 1, "먼저 PPP접속 설정을 확인하시기 바랍니다."), -777);
    // A PPP-SCRIPT of 5 is refused the same way, even for the complete entry 0.
    SetInt(kComm, "PPP-SCRIPT", 5);
    EXPECT_EQ(Call(connect_, -1, "먼저 PPP접속 설정을 확인하시기 바랍니다."), -777);
    EXPECT_FALSE(Contains(dialup_.Log(), "dial "));
    dialup_.Stop();
    // The box names what is missing: here the sandbox service that no longer answers.
    EXPECT_EQ(Call(connect_, 0, "전화접속 샌드박스 서비스가 응답하지 않습니다: "), -666);
    EXPECT_EQ(Call(disconnect_, 0, "전화접속 샌드박스 서비스가 응답하지 않습니다: "), -666);
}

TEST_F(PppExports, ARefusedDialShowsTheServicesTextWithItsCodeOnlyWhenRefusedAtOnce) {
    const std::string text = *platform::dialup::ServiceErrorText(691);
    struct Case {
        std::vector<std::string> switches;
        std::string box;
    };
    const Case cases[] = {
        {{"--fail-auth", "691"}, text},
        {{"--refuse-dial", "691"}, text + " [Code=691]"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dialup_.Start(c.switches));
        UserDriver user;
        // Any message box matches; its full text is compared and Ok is clicked later, so the
        // export's box can return.
        user.Expect(
            "the dial's box", [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
            [&](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                EXPECT_EQ(box->text().toStdString(), c.box);
                ClickLater(box->button(QMessageBox::Ok));
            });
        // Both the authentication refusal and the immediate refusal return -888, and neither
        // leaves a connection.
        EXPECT_EQ(connect_(Root(), 0), -888);
        EXPECT_TRUE(user.Pending().empty());
        EXPECT_TRUE(dialup_.Connections().empty());
    }
}

TEST_F(PppExports, APppSendReachesTheHostThroughTheDialedLinkAndReleasesIt) {
    ASSERT_TRUE(dialup_.Start({"--step-ms", "20"}));
    // COM-TYPE 1 sends over the dialed link with PPP-SCRIPT 0, and the whole send runs without any
    // box.
    SetInt(kComm, "COM-TYPE", 1);
    SetInt(kComm, "PPP-SCRIPT", 0);
    WriteFile(sendDir_ / "DATA1.TXT", "first document\r\n");
    SetInt(kUserInfo, "HEADERCHECK", 1);
    AddHeaderEntry("DATA1.TXT", "DOCP1", "APT0002;");
    UserDriver user;
    EXPECT_EQ(kb().Send(Root()), 1);
    EXPECT_TRUE(user.UnexpectedBoxes().empty()) << user.UnexpectedBoxes().front();
    EXPECT_TRUE(Contains(HostLog(), "documents 1 delivered 1")) << HostLog();
    const std::string daily = DailyLog();
    EXPECT_TRUE(Contains(daily, "PPP서버에 연결성공")) << daily;
    // The connect state reaches the daily log before the completed send.
    EXPECT_LT(daily.find("PPP서버에 연결성공"), daily.find(" [1개 파일] 송신 완료되었습니다. "));
    EXPECT_TRUE(Contains(dialup_.Log(), "hang-up: 아던트EDI")) << dialup_.Log();
    EXPECT_TRUE(dialup_.Connections().empty());
    // Unlike a disconnect through the export, a send's own dial removes the entry when it releases
    // the link.
    EXPECT_FALSE(dialup_.HasEntry(kEntry0));

    UseAccount("APT0002", "secret2");
    // The receive runs as the recipient with COM-TYPE 0 and gets the document sent above.
    SetInt(kComm, "COM-TYPE", 0);
    EXPECT_EQ(kb().Receive(Root()), 1);
    EXPECT_EQ(ReadFile(recvDir_ / "DOCP1"), "first document\r\n");
}

}  // namespace
}  // namespace wbtest
