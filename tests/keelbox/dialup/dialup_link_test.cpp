// The dial-up link against the sandbox service: entries, dials with and without a window,
// failures and their texts, the active connection and hang-up.

#include "keelbox/dialup/dialup_link.h"

#include <gmock/gmock.h>

#include "tests/keelbox/dialup/dialup_host_fixture.h"

namespace wbtest {
namespace {

namespace pd = platform::dialup;
using keelbox::DialupLink;
using ::testing::ElementsAre;

// Same name that DialupEntryFor(0) returns; Rod-UZI, the name of index 1, is used below as an
// entry that is never created.
constexpr char kEntry[] = "아던트EDI";
// Dereferenced during static initialisation, so the service's text table must hold code 691; the
// expected dial failures below are built from this text, with or without the " [Code=691]" suffix.
const std::string k691Text = *pd::ServiceErrorText(691);

// A window that records what the dial showed and can cancel after a given state text.
class RecordingWindow : public keelbox::DialupWindow {
public:
    // Percents are kept in the order reported, so the dial test can check the first three values
    // and that the sequence never falls.
    void DialProgress(int percent) override { progress.push_back(percent); }
    void DialState(const std::string& text) override {
        states.push_back(text);
        // An empty cancelAfter never cancels; once a state text begins with it, cancel stays true
        // and CancelRequested returns true from then on.
        if (!cancelAfter.empty() && text.starts_with(cancelAfter)) cancel = true;
    }
    void Pump() override {}
    bool CancelRequested() override { return cancel; }

    std::vector<int> progress;
    std::vector<std::string> states;
    std::string cancelAfter;
    bool cancel = false;
};

using DialupLinkTest = DialupHostTest;

// The socket variable is pointed at a path nothing listens on, so the link finds no service and
// keeps the connect error as "ERROR CODE : 2".
TEST_F(DialupLinkTest, AMissingServiceSaysItsSystemError) {
    ::setenv(pd::kSandboxSocketVariable, (sandbox_.Dir() / "nobody").c_str(), 1);
    DialupLink link;
    EXPECT_FALSE(link.ServicePresent());
    EXPECT_EQ(link.LastError(), "ERROR CODE : 2");
    EXPECT_TRUE(link.ModemDevices().empty());
    // The user is told what is missing; a service that cannot say gets the generic text.
    EXPECT_EQ(link.MissingServiceText(), "전화접속 샌드박스 서비스가 응답하지 않습니다: " +
                                             (sandbox_.Dir() / "nobody").string());
    // This factory fails without a service able to describe the problem, so the link falls back to
    // the generic kDialupServiceMissing instead of naming a socket.
    DialupLink mute([](int* error) -> std::unique_ptr<pd::DialupService> {
        *error = 2;
        return nullptr;
    });
    EXPECT_FALSE(mute.ServicePresent());
    EXPECT_EQ(mute.MissingServiceText(), keelbox::kDialupServiceMissing);
}

// The ISDN device is skipped and the two modems come back in the order the switches listed them,
// so FirstModemDevice is Modem A.
TEST_F(DialupLinkTest, ModemDevicesAreThoseOfTypeModemInTheServicesOrder) {
    StartService(
        {"--device", "isdn:ISDN One", "--device", "modem:Modem A", "--device", "modem:Modem B"});
    DialupLink link;
    EXPECT_TRUE(link.ServicePresent());
    EXPECT_THAT(link.ModemDevices(), ElementsAre("Modem A", "Modem B"));
    EXPECT_EQ(link.FirstModemDevice(), "Modem A");
}

TEST_F(DialupLinkTest, ANewEntryGetsTheListedPropertiesAndTheFirstModem) {
    StartService({"--device", "isdn:ISDN One", "--device", "modem:Modem A"});
    DialupLink link;
    // A device name of only blanks counts as none, so the new entry takes the first modem, Modem
    // A, passing over the ISDN device listed before it.
    ASSERT_TRUE(link.PrepareEntry("   ", kEntry, "0123", "/scripts/ediPPP1.scp"))
        << link.LastError();
    pd::EntryProperties props;
    ASSERT_EQ(Client()->GetEntryProperties(kEntry, &props), 0);
    // The options value is compared exactly as the link writes it, without naming its flags.
    EXPECT_EQ(props.options, 540u);
    EXPECT_EQ(props.dnsPrimary, "0.0.0.0");
    EXPECT_EQ(props.dnsSecondary, keelbox::kServiceNameServer);
    EXPECT_EQ(props.localPhoneNumber, "0123");
    EXPECT_EQ(props.netProtocols, pd::kProtocolIp);
    EXPECT_EQ(props.framing, pd::kFramingPpp);
    EXPECT_EQ(props.deviceType, "modem");
    EXPECT_EQ(props.deviceName, "Modem A");
    EXPECT_EQ(props.script, "/scripts/ediPPP1.scp");
}

TEST_F(DialupLinkTest, AnExistingEntryKeepsItsOtherPropertiesAndANewOneNeedsAModem) {
    StartService({"--device", "modem:Modem A", "--device", "modem:Modem B"});
    pd::EntryProperties own;
    own.options = 0x11;
    own.dnsPrimary = "192.0.2.1";
    own.localPhoneNumber = "555";
    own.deviceType = "modem";
    own.deviceName = "Modem B";
    own.script = "/old/script";
    own.other = {"lcp-echo-interval 30"};
    // The entry is created through a separate client, with its own options, DNS, device and extra
    // lines, before the link touches it.
    ASSERT_EQ(Client()->SetEntryProperties(kEntry, own), 0);

    DialupLink link;
    // Naming Modem A does not move the existing entry off Modem B: only the phone number and
    // script change, and the whole-struct comparison below shows every other field survives.
    ASSERT_TRUE(link.PrepareEntry("Modem A", kEntry, "777", "/new/script"));
    pd::EntryProperties props;
    ASSERT_EQ(Client()->GetEntryProperties(kEntry, &props), 0);
    pd::EntryProperties expected = own;
    expected.localPhoneNumber = "777";
    expected.script = "/new/script";
    EXPECT_EQ(props, expected);
    // Without a script path the entry keeps the one it has.
    ASSERT_TRUE(link.PrepareEntry("", kEntry, "888", ""));
    ASSERT_EQ(Client()->GetEntryProperties(kEntry, &props), 0);
    EXPECT_EQ(props.script, "/new/script");

    // The restarted service has no phonebook file, so the entry is gone and the only device is
    // ISDN.
    StartService({"--device", "isdn:ISDN One"});
    DialupLink noModem;
    EXPECT_FALSE(noModem.PrepareEntry("", "Rod-UZI", "1", ""));
    EXPECT_EQ(noModem.LastError(), keelbox::kNoModemDevice);
    // "bad/name" has no modem either, yet the error is the name-validation text, so the name is
    // checked before the modem; this is the text ErrorTextFor gives for 123, not kept, so the
    // failed call's name is appended.
    EXPECT_FALSE(noModem.PrepareEntry("", "bad/name", "1", ""));
    EXPECT_EQ(noModem.LastError(), "잘못된 이름입니다. RasValidateEntryName()");
}

TEST_F(DialupLinkTest, AWindowlessDialConnectsAndHangingUpByNameEndsIt) {
    StartService();
    DialupLink link;
    ASSERT_TRUE(link.PrepareEntry("", kEntry, "0123", ""));
    // With no window the dial returns only once the service reports the connection, after which
    // Progress reads 100.
    ASSERT_TRUE(link.Dial(kEntry, "ppp01", "pw01", "0123")) << link.LastError();
    EXPECT_EQ(link.Progress(), 100);
    EXPECT_TRUE(link.IsConnected());

    DialupLink other;  // another use finds the connection the first one left up
    EXPECT_EQ(other.ActiveConnection(), kEntry);
    // Hanging up an entry that has no connection succeeds and leaves the other entry's connection
    // standing.
    EXPECT_TRUE(other.HangUpEntry("Rod-UZI"));
    EXPECT_EQ(Connections().size(), 1u);
    EXPECT_TRUE(other.HangUpEntry(kEntry));
    EXPECT_TRUE(Connections().empty());
    EXPECT_EQ(other.ActiveConnection(), std::nullopt);
    EXPECT_TRUE(other.HangUpEntry(kEntry));  // nothing connected counts as done
}

TEST_F(DialupLinkTest, FailedDialsGiveTheServicesTextAndLeaveNoConnection) {
    struct Case {
        std::vector<std::string> switches;
        std::string password;
        std::string text;
    };
    // The texts follow ErrorTextFor's band of 600 to 755: a code with service text gets its code
    // appended, 750 has no text and names RasGetErrorString, and 5 lies outside the band, is not
    // kept, and gets the failed call RasDial() appended.
    const std::vector<Case> cases{
        // Refused during authentication: the service's own text, no code.
        {{}, "wrong", k691Text},
        {{"--fail-auth", "718"}, "pw01", *pd::ServiceErrorText(718)},
        // Refused at once: the text with its code by the rule.
        {{"--refuse-dial", "691"}, "pw01", k691Text + " [Code=691]"},
        // A code the service has no text for names the failed call.
        {{"--refuse-dial", "5"}, "pw01", "오류발생 [Code=5] RasDial()"},
        {{"--refuse-dial", "750"}, "pw01", "오류발생: RasGetErrorString() [Code=750]"},
    };
    for (const Case& c : cases) {
        StartService(c.switches);
        DialupLink link;
        ASSERT_TRUE(link.PrepareEntry("", kEntry, "0123", ""));
        EXPECT_FALSE(link.Dial(kEntry, "ppp01", c.password, "0123"));
        EXPECT_EQ(link.LastError(), c.text) << c.switches.front();
        EXPECT_TRUE(Connections().empty()) << "a failed dial is hung up";
        // A refused dial counts as a failure, not as a cancellation.
        EXPECT_FALSE(link.Cancelled());
    }
}

TEST_F(DialupLinkTest, ADialOfAnEntryThatDoesNotExistFails) {
    StartService();
    DialupLink link;
    // The entry was never prepared, so the service refuses the dial at once with 623 and the code
    // is appended.
    EXPECT_FALSE(link.Dial("Rod-UZI", "ppp01", "pw01", "0123"));
    EXPECT_EQ(link.LastError(), *pd::ServiceErrorText(623) + " [Code=623]");
    EXPECT_FALSE(link.IsConnected());
    // IsConnected overwrites LastError with kNotDialed, so the 623 text has to be read before
    // calling it.
    EXPECT_EQ(link.LastError(), keelbox::kNotDialed);
}

TEST_F(DialupLinkTest, AWindowSeesTheStatesAndTheProgressAndMayCancel) {
    // At 150 ms per state the link waits long enough between states to report progress growing
    // while it waits.
    StartService({"--step-ms", "150"});
    DialupLink link;
    ASSERT_TRUE(link.PrepareEntry("", kEntry, ",9,,1234567", ""));
    RecordingWindow window;
    // The number is passed already prefixed, and the first state text shows it as given.
    ASSERT_TRUE(link.Dial(kEntry, "ppp01", "pw01", ",9,,1234567", &window));
    EXPECT_THAT(window.states,
                ElementsAre("PPP접속을 준비중입니다. [번호:,9,,1234567]",
                            "PPP서버와 인증을 하고 있습니다.", "PPP서버에 연결성공"));
    ASSERT_GE(window.progress.size(), 4u);
    // One step of ten per state text comes first, then larger values while waiting, ending at 100
    // once connected.
    EXPECT_THAT(std::vector<int>(window.progress.begin(), window.progress.begin() + 3),
                ElementsAre(10, 20, 30));
    EXPECT_TRUE(std::is_sorted(window.progress.begin(), window.progress.end()));
    EXPECT_GT(window.progress[window.progress.size() - 2], 30) << "grows while it waits";
    EXPECT_EQ(window.progress.back(), 100);
    // Hung up so the second dial starts from no connection.
    EXPECT_TRUE(link.HangUpEntry(kEntry));

    RecordingWindow cancelling;
    cancelling.cancelAfter = "PPP서버와 인증";
    // The window cancels as soon as the authentication state is shown; Dial then fails, Cancelled
    // is set and no connection is left.
    EXPECT_FALSE(link.Dial(kEntry, "ppp01", "pw01", "0123", &cancelling));
    EXPECT_TRUE(link.Cancelled());
    EXPECT_TRUE(Connections().empty());
}

TEST_F(DialupLinkTest, AConnectionFoundDisconnectedIsHungUpOnTheWay) {
    StartService();
    auto client = Client();
    pd::EntryProperties props;
    props.deviceType = "modem";
    props.deviceName = "Sandbox Modem";
    ASSERT_EQ(client->SetEntryProperties(kEntry, props), 0);
    pd::Handle handle = 0;
    bool ended = false;
    // A raw client dials with a wrong password, outside any DialupLink, and the callback marks the
    // end once a non-zero error arrives.
    ASSERT_EQ(client->Dial(
                  {kEntry, "1", "ppp01", "wrong"},
                  [&](pd::ConnState, int error) { ended = error != 0; }, &handle),
              0);
    // Polling drives the callback; the failed connection is still listed afterwards.
    while (!ended)
        client->Poll(100);
    ASSERT_EQ(Connections().size(), 1u);
    DialupLink link;
    // Looking up the active connection passes over the disconnected one and hangs it up, leaving
    // none.
    EXPECT_EQ(link.ActiveConnection(), std::nullopt);
    EXPECT_TRUE(Connections().empty());
}

TEST_F(DialupLinkTest, ThePhonebookKeptInAFileOutlivesTheService) {
    const std::string book = (sandbox_.Dir() / "phonebook").string();
    StartService({"--phonebook", book});
    {
        // This link is destroyed at the end of the block before the restart, so only the phonebook
        // file carries the entry across.
        DialupLink link;
        ASSERT_TRUE(link.PrepareEntry("", kEntry, "0123", "/s/ediPPP1.scp"));
    }
    StartService({"--phonebook", book});
    pd::EntryProperties props;
    ASSERT_EQ(Client()->GetEntryProperties(kEntry, &props), 0);
    EXPECT_EQ(props.localPhoneNumber, "0123");
    EXPECT_EQ(props.script, "/s/ediPPP1.scp");
    DialupLink link;
    EXPECT_TRUE(link.DeleteEntry(kEntry));
    // A second delete finds nothing and reports 623 with its code, like a dial of a missing entry.
    EXPECT_FALSE(link.DeleteEntry(kEntry));
    EXPECT_EQ(link.LastError(), *pd::ServiceErrorText(623) + " [Code=623]");
}

}  // namespace
}  // namespace wbtest
