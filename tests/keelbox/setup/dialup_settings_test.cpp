// The dial-up windows' forms without their windows: when the service or a modem is missing,
// what an entry loads (defaults scrambled as stored), what OK refuses and writes, and the
// device form's choice and outside-line prefix.

#include "keelbox/setup/dialup_settings.h"

#include <gtest/gtest.h>

#include "keelbox/frame/recording_view.h"
#include "keelbox/frame/stored_password.h"
#include "tests/keelbox/setup/setup_fixture.h"

namespace keelbox {
namespace {

using Kind = RecordingView::Kind;
using testing::FixedDevices;

// Each call builds a new Settings over the one shared store under root "R", so values written
// through one are read by the next.
class DialupSettingsTest : public testing::SettingsTestBase {
protected:
    Settings settings() { return Settings(*store_, "R"); }
    RecordingView view_;
};

TEST_F(DialupSettingsTest, UsableOnlyWithTheServiceAndAModem) {
    struct Case {
        bool present;
        std::vector<std::string> modems;
        bool usable;
        std::vector<std::string> messages;
    };
    // The first case has a modem but no service and still fails with the service message, so the
    // service is checked before the modems. A present service with no modem gets the modem message
    // instead.
    const Case cases[] = {
        {false,
         {"Modem A"},
         false,
         {"전화접속 네트워크가 설정되어 있지 않습니다.\n먼저 전화접속 네트워크를 설치하시기 "
          "바랍니다."}},
        {true, {}, false, {"모뎀이 설치되어 있지 않습니다.\n먼저 모뎀을 설치하시기 바랍니다."}},
        {true, {"Modem A"}, true, {}},
    };
    for (const Case& c : cases) {
        FixedDevices devices(c.present, c.modems);
        RecordingView view;
        EXPECT_EQ(DialupSettingsUsable(devices, view), c.usable);
        EXPECT_EQ(view.Texts(Kind::MessageBox), c.messages);
    }

    // A service that can say what the machine lacks has it told under the message.
    class Lacking : public FixedDevices {
    public:
        // The device list has no service but does have a modem, so only the service message
        // appears. The override adds its text to that message.
        Lacking() : FixedDevices(false, {"Modem A"}) {}
        std::string MissingService() override {
            return "pppd가 없습니다.\nsudo apt-get install ppp";
        }
    } lacking;
    RecordingView view;
    EXPECT_FALSE(DialupSettingsUsable(lacking, view));
    // The lacking part is joined to the base message after one blank line.
    EXPECT_EQ(view.Texts(Kind::MessageBox),
              std::vector<std::string>{std::string(kDialupServiceNotSetUp) +
                                       "\n\npppd가 없습니다.\nsudo apt-get install ppp"});
}

TEST_F(DialupSettingsTest, EntriesLoadTheirValuesOrTheirScrambledDefaults) {
    // Stored values are written in their scrambled form, built with a random source. The scrambled
    // bytes therefore change from run to run, and the checks below compare decoded values.
    auto ppp = [](const std::string& plain) { return *EncodePppText(plain, DefaultRandom()); };
    SetText("R", kComm, "PPP-ID1", ppp("user9"));
    SetText("R", kComm, "PPP-PWD1", ppp("pw9"));
    SetText("R", kComm, "PPP-NUM1", "0701234");
    SetText("R", kComm, "PPP-HOSTID1", "HOST001");
    // This value cannot be read as a stored form. Entry 0 still loads the default password
    // "mapletan", so an unreadable value falls back to the default.
    SetText("R", kComm, "PPP-PWD0", "not the stored form");
    struct Case {
        std::int64_t entry;
        std::string id, password, number, hostId;
    };
    // Entry 0 has no readable stored values, so it gets the defaults. Entry 1 takes all four
    // stored values, and entry 7 is loaded as entry 0.
    const Case cases[] = {
        {0, "pumo", "mapletan", "16009001", ""},
        {1, "user9", "pw9", "0701234", "HOST001"},
        {7, "pumo", "mapletan", "16009001", ""},  // an unknown entry is the first
    };
    for (const Case& c : cases) {
        auto form = LoadDialupEntry(settings(), c.entry, DefaultRandom());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->entry, c.entry == 1 ? 1 : 0);
        // The fields hold the stored forms, never the plain texts.
        EXPECT_EQ(form->id.size(), kPppTextLength);
        EXPECT_EQ(DecodePppText(form->id), c.id);
        EXPECT_EQ(DecodePppText(form->password), c.password);
        EXPECT_EQ(form->number, c.number);
        EXPECT_EQ(form->hostId, c.hostId);
    }
    // Opening picks the stored entry and host.
    SetInteger("R", kComm, "PPP-SCRIPT", 1);
    SetInteger("R", kComm, "HOST-NAME", 1);
    auto opened = LoadDialupForm(settings(), DefaultRandom());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->entry, 1);
    EXPECT_EQ(opened->hostName, 1);
    // The stored text is kept byte for byte rather than scrambled again with fresh randomness.
    EXPECT_EQ(opened->id, *Stored("PPP-ID1")) << "a stored value is kept exactly";
    // The section exists only because the test wrote to it. The missing PPP-ID0 shows that loading
    // adds no defaults to the store.
    EXPECT_TRUE(store_->KeyExists(SectionPath("R", kComm)));
    EXPECT_FALSE(Stored("PPP-ID0")) << "loading writes nothing";
}

TEST_F(DialupSettingsTest, OkRefusesEmptyValuesInOrderAndWritesTheEntry) {
    Settings s = settings();
    auto form = LoadDialupEntry(s, 1, DefaultRandom());
    ASSERT_TRUE(form);
    struct Case {
        bool id, password, number;
        std::string message;
    };
    // Each case also clears every later field, so the message names the first empty field. The
    // checks run in the order id, password, number.
    const Case refusals[] = {
        {false, false, false, "접속할 아이디를 입력하십시요!!"},
        {true, false, false, "접속할 비밀번호를 입력하십시요!!"},
        {true, true, false, "접속할 번호를 입력하십시요!!"},
    };
    for (const Case& c : refusals) {
        DialupForm f = *form;
        if (!c.id) f.id.clear();
        if (!c.password) f.password.clear();
        if (!c.number) f.number.clear();
        RecordingView view;
        EXPECT_FALSE(SaveDialupForm(f, s, view));
        EXPECT_EQ(view.Texts(Kind::MessageBox), std::vector<std::string>{c.message});
    }
    // Refusals write nothing, not even the section.
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm)));

    // Entry 1 was loaded from an empty store, so its id and password are defaults. Only the number
    // and host are set here.
    form->number = "0212345";
    form->hostName = 1;
    ASSERT_TRUE(SaveDialupForm(*form, s, view_));
    EXPECT_EQ(s.Integer(kComm, "PPP-SCRIPT", -1), 1);
    EXPECT_EQ(s.Integer(kComm, "HOST-NAME", -1), 1);
    EXPECT_EQ(Stored("PPP-ID1"), form->id);
    EXPECT_EQ(Stored("PPP-PWD1"), form->password);
    EXPECT_EQ(Stored("PPP-NUM1"), "0212345");
    // The host id is written even when it is empty.
    EXPECT_EQ(Stored("PPP-HOSTID1"), "");
    // The link reads back the plain values.
    PppEntry entry = s.ReadPpp(1);
    // Entry 1's default is "zaru" for both id and password, unlike entry 0's pumo/mapletan. The
    // read decodes the scrambled form back to plain text.
    EXPECT_EQ(entry.id, "zaru");
    EXPECT_EQ(entry.pwd, "zaru");
    // Saving writes only the entry shown in the form.
    EXPECT_FALSE(Stored("PPP-ID0"));
}

TEST_F(DialupSettingsTest, HostReloadsWithTheHostIdStoredUnderIt) {
    SetInteger("R", kComm, "HOST-NAME", 1);
    SetText("R", kComm, "PPP-HOSTID1", "HOSTB01");
    DialupForm form;
    // With host 1 stored, reloading fills the host id from PPP-HOSTID1 into a fresh form.
    ReloadDialupHost(form, settings());
    EXPECT_EQ(form.hostName, 1);
    EXPECT_EQ(form.hostId, "HOSTB01");
}

TEST_F(DialupSettingsTest, DeviceFormChoosesTheStoredDeviceAndClearsAnUnusedPrefix) {
    const std::vector<std::string> modems = {"Modem A", "모뎀 B"};
    // With nothing stored, the first device is chosen and the outside-line prefix defaults to "9".
    EXPECT_EQ(LoadDialupDeviceForm(settings(), modems).chosen, 0u);
    EXPECT_EQ(LoadDialupDeviceForm(settings(), modems).extNumber, "9");
    // The stored device name picks its position in the list, here 1 for "모뎀 B".
    SetText("R", kComm, "MODEM-DEVICE", "모뎀 B");
    SetText("R", kComm, "MODEM-EXTNUM", "0");
    SetInteger("R", kComm, "MODEM-EXTUSE", 1);
    DialupDeviceForm form = LoadDialupDeviceForm(settings(), modems);
    EXPECT_EQ(form.chosen, 1u);
    EXPECT_EQ(form.extNumber, "0");
    EXPECT_TRUE(form.extUse);

    Settings s = settings();
    DialupDeviceForm none = LoadDialupDeviceForm(s, {});
    // An empty device list leaves no choice at all. Saving that form is refused with a prompt to
    // choose a device.
    EXPECT_FALSE(none.chosen);
    EXPECT_FALSE(SaveDialupDeviceForm(none, s, view_));
    EXPECT_EQ(view_.Texts(Kind::MessageBox),
              std::vector<std::string>{"접속할 장치를 선택하십시요!!"});

    form.chosen = 0;
    form.extUse = false;
    // With the prefix turned off, an empty MODEM-EXTNUM is written even though the form still
    // holds "0".
    ASSERT_TRUE(SaveDialupDeviceForm(form, s, view_));
    EXPECT_EQ(Stored("MODEM-DEVICE"), "Modem A");
    EXPECT_EQ(Stored("MODEM-EXTNUM"), "");
    EXPECT_EQ(s.Integer(kComm, "MODEM-EXTUSE", -1), 0);
    form.extUse = true;
    form.extNumber = "8";
    // With the prefix turned on, the typed "8" is written and MODEM-EXTUSE becomes 1.
    ASSERT_TRUE(SaveDialupDeviceForm(form, s, view_));
    EXPECT_EQ(Stored("MODEM-EXTNUM"), "8");
    EXPECT_EQ(s.Integer(kComm, "MODEM-EXTUSE", -1), 1);
}

}  // namespace
}  // namespace keelbox
