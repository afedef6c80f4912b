// The network window's form without the window: which entry and values it opens with, the
// factory values, and OK's checks in their order.

#include "keelbox/setup/network_settings.h"

#include "keelbox/frame/recording_view.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

using testing::RegistryTest;

// Stored returns an empty optional for a value that was never written, so a test can tell "absent"
// apart from "empty".
class NetworkSettingsTest : public RegistryTest {
protected:
    Settings settings() { return Settings(*store_, "R"); }
    std::optional<std::string> Stored(std::string_view name) {
        return Section("R", kComm).ReadText(name);
    }
    RecordingView view_;
};

TEST_F(NetworkSettingsTest, OpeningFillsEmptyValuesFromTheFactoryValues) {
    struct Case {
        const char* name;
        // HOST-NAME is written as an integer and only when this is 0 or more.
        std::int64_t hostName;  // -1: not stored
        std::vector<std::pair<const char*, const char*>> stored;
        HostForm expected;
    };
    const Case cases[] = {
        {"nothing stored", -1, {}, {0, "", "", "120"}},
        {"stored entry 1",
         1,
         {{"HOST-IP1", "edi.example"}, {"HOST-PORT1", "7334"}, {"HOST-TIMEOUT1", "30"}},
         {1, "edi.example", "7334", "30"}},
        {"entry out of range opens the first",
         7,
         {{"HOST-IP0", "10.0.0.1"}},
         {0, "10.0.0.1", "", "120"}},
        {"empty values take the factory ones",
         0,
         {{"HOST-IP0", ""},
          {"HOST-IPDEF0", "10.1.1.1"},
          {"HOST-PORTDEF0", "7324"},
          {"HOST-TIMEOUT0", ""},
          {"HOST-TIMEOUTDEF0", "180"}},
         {0, "10.1.1.1", "7324", "180"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)store_->DeleteKey("Software");
        if (c.hostName >= 0) SetInteger("R", kComm, "HOST-NAME", c.hostName);
        for (const auto& [name, value] : c.stored)
            SetText("R", kComm, name, value);
        // Cases: with nothing stored, entry 0 opens with an empty address and port and a timeout
        // of "120"; entry 7 is out of range, so entry 0 opens and reads HOST-IP0; stored empty
        // values, and an unstored port, are replaced by the HOST-…DEF0 values.
        HostForm form = LoadNetworkForm(settings());
        EXPECT_EQ(form.entry, c.expected.entry);
        EXPECT_EQ(form.address, c.expected.address);
        EXPECT_EQ(form.port, c.expected.port);
        EXPECT_EQ(form.timeout, c.expected.timeout);
    }
}

TEST_F(NetworkSettingsTest, OkRefusesAnEmptyFieldInItsOrderAndWritesNothing) {
    struct Case {
        HostForm form;
        std::string_view message;
    };
    // The order of the checks shows in the cases: port first, then timeout, then address, then the
    // low-speed pair. For example, {1, "", "7334", ""} reports the timeout, not the address. A
    // low-speed time of "1분" is refused with the same message as an empty limit.
    const Case cases[] = {
        {{0, "", "", ""}, kNoHostPort},
        {{0, "10.0.0.1", "", "120"}, kNoHostPort},
        {{1, "", "7334", ""}, kNoHostTimeout},
        {{1, "", "7334", "120"}, kNoHostAddress},
        {{1, "h", "7334", "120", "", "60"}, kNoLowSpeed},
        {{1, "h", "7334", "120", "256", "1분"}, kNoLowSpeed},
    };
    for (const Case& c : cases) {
        view_.events.clear();
        Settings s = settings();
        EXPECT_FALSE(SaveNetworkForm(c.form, s, view_));
        // Each refused OK shows exactly one message, and shows it in no other form.
        EXPECT_EQ(view_.AllTexts(), std::vector<std::string>{std::string(c.message)});
    }
    // No refused case may create the comm section.
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm)));
}

TEST_F(NetworkSettingsTest, OkWritesTheEntryAndFactoryValuesLoadAfterDefaults) {
    Settings s = settings();
    // Saving entry 1 writes HOST-NAME as the integer 1 and only the values whose names end in 1;
    // entry 0 stays unwritten.
    ASSERT_TRUE(SaveNetworkForm({1, "호스트.example", "7334", "60"}, s, view_));
    EXPECT_TRUE(view_.events.empty());
    EXPECT_EQ(s.Integer(kComm, "HOST-NAME", -1), 1);
    EXPECT_EQ(Stored("HOST-IP1"), "호스트.example");  // the store keeps UTF-8
    EXPECT_EQ(Stored("HOST-PORT1"), "7334");
    EXPECT_EQ(Stored("HOST-TIMEOUT1"), "60");
    EXPECT_FALSE(Stored("HOST-IP0"));

    // RestoreFactoryHost writes the HOST-…DEF values for the entry into the store and returns
    // them: entry 1 gets port 7334 and timeout 180, while entry 0 gets port 7324.
    HostForm factory = RestoreFactoryHost(s, 1);
    EXPECT_EQ(factory.address, kFactoryHostAddress);
    EXPECT_EQ(factory.port, "7334");
    EXPECT_EQ(factory.timeout, "180");
    EXPECT_EQ(Stored("HOST-PORTDEF1"), "7334");
    EXPECT_EQ(Stored("HOST-TIMEOUTDEF1"), "180");
    EXPECT_EQ(Stored("HOST-IPDEF1"), std::string(kFactoryHostAddress));
    // Restoring the factory values writes only the DEF names; the entry's own values change only
    // when OK writes them.
    EXPECT_EQ(Stored("HOST-IP1"), "호스트.example");  // the entry itself only changes on OK
    EXPECT_EQ(RestoreFactoryHost(s, 0).port, "7324");
    // The lowest speed is the same for every entry, and the download reads what OK wrote.
    ASSERT_TRUE(SaveNetworkForm({1, "h", "7334", "60", "1000", "30"}, s, view_));
    // The low-speed pair is stored once, not per entry: ReadComm reads it back as integers, and
    // entry 0 shows the "1000" saved with entry 1.
    EXPECT_EQ(s.ReadComm().lowSpeedLimit, 1000);
    EXPECT_EQ(s.ReadComm().lowSpeedTime, 30);
    EXPECT_EQ(LoadHostEntry(s, 0).lowSpeedLimit, "1000");
}

}  // namespace
}  // namespace keelbox
