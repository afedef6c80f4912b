// The modem window's values without the window: what opening reads, what changing a network
// offers, what OK refuses and writes; and the modem detection over scripted lines and over a
// pseudo-terminal that answers like a modem.

#include "keelbox/setup/modem_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "keelbox/frame/recording_view.h"
#include "keelbox/setup/modem_detection.h"
#include "tests/keelbox/frame/frame_fixture.h"
#include "tests/platform/serial/pty_peer.h"

namespace keelbox {
namespace {

using testing::Cp;
using Kind = RecordingView::Kind;

class ModemSettingsTest : public testing::RegistryTest {
protected:
    Settings settings() { return Settings(*store_, "R"); }
    std::string Stored(std::string_view name) {
        return Section("R", kComm).ReadText(name).value_or("<missing>");
    }
    RecordingView view_;
};

TEST_F(ModemSettingsTest, OpeningReadsStoredValuesOrTheDefaults) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> stored;
        std::size_t port, speed, network1, network2;
        std::string init, protocol, phone1, phone2;
    };
    const Case cases[] = {
        // Nothing stored: COM1, 9600, the first network (the default "16009001망" is none of
        // the offered ones) with the default number.
        {{}, 0, 2, 0, 0, "at&c1x3m3l3", "Zmodem", "9,16009001", "9,16009001"},
        {{{"PORT", "com3"},
          {"SPEED", "38400"},
          {"MODEMINIT", "atz"},
          {"PROTOCOL", "Kermit"},
          {"CONNECT1", "<고속망>"},
          {"PHONE1", "5550100"},
          {"CONNECT2", "<전용선>"},
          {"PHONE2", "0212345678"}},
         2,
         6,
         2,
         3,
         "atz",
         "Kermit",
         "5550100",
         "0212345678"},
        // Values not offered by the lists fall back to the first (the speed to its default);
        // the hidden protocol is kept as stored, since the link reads it without regard to case.
        {{{"PORT", "COM12"}, {"SPEED", "300"}, {"CONNECT1", "<X>"}, {"PROTOCOL", "KERMIT"}},
         0,
         2,
         0,
         0,
         "at&c1x3m3l3",
         "KERMIT",
         "9,16009001",
         "9,16009001"},
    };
    for (const Case& c : cases) {
        (void)store_->DeleteKey("Software");
        for (const auto& [name, value] : c.stored)
            SetText("R", kComm, name, value);
        ModemForm form = LoadModemForm(settings());
        SCOPED_TRACE(c.init + c.phone2);
        EXPECT_EQ(form.port, c.port);
        EXPECT_EQ(form.speed, c.speed);
        EXPECT_EQ(form.modemInit, c.init);
        EXPECT_EQ(form.protocol, c.protocol);
        EXPECT_EQ(form.primary.network, c.network1);
        EXPECT_EQ(form.primary.phone, c.phone1);
        EXPECT_EQ(form.secondary.network, c.network2);
        EXPECT_EQ(form.secondary.phone, c.phone2);
    }
    EXPECT_TRUE(view_.events.empty());
}

TEST_F(ModemSettingsTest, ChangingTheNetworkOffersItsNumbersAndChoosesTheFirst) {
    const std::vector<std::vector<std::string>> offered = {
        {"16009001", "9,16009001"}, {"16009008", "9,16009008"}, {"5550100", "9,5550100"}, {}};
    for (std::size_t n = 0; n < kModemNetworks.size(); ++n) {
        EXPECT_EQ(NumbersOfNetwork(kModemNetworks[n]), offered[n]);
        ModemConnection connection{0, "typed"};
        ChooseNetwork(connection, n);
        EXPECT_EQ(connection.network, n);
        EXPECT_EQ(connection.phone, offered[n].empty() ? "" : offered[n].front());
    }
}

TEST_F(ModemSettingsTest, OkRefusesAnEmptyNumberAndOtherwiseWritesEverything) {
    ModemForm form = LoadModemForm(settings());
    ChooseNetwork(form.primary, 3);  // a leased line leaves no number to choose
    Settings s = settings();
    EXPECT_FALSE(SaveModemForm(form, s, view_));
    EXPECT_EQ(view_.Texts(Kind::MessageBox),
              std::vector<std::string>{"접속할 전화번호를 선택하십시요!!"});
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm)));

    form.primary.phone = "0212345678";
    form.secondary.phone.clear();
    EXPECT_FALSE(SaveModemForm(form, s, view_));
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm)));

    ChooseNetwork(form.secondary, 2);
    form.port = 4;
    form.speed = 7;
    form.modemInit = "at&f";
    ASSERT_TRUE(SaveModemForm(form, s, view_));
    EXPECT_EQ(Stored("PORT"), "COM5");
    EXPECT_EQ(Stored("SPEED"), "57600");
    EXPECT_EQ(Stored("MODEMINIT"), "at&f");
    EXPECT_EQ(Stored("PROTOCOL"), "Zmodem");
    EXPECT_EQ(Stored("CONNECT1"), "<전용선>");
    EXPECT_EQ(Stored("PHONE1"), "0212345678");
    EXPECT_EQ(Stored("CONNECT2"), "<고속망>");
    EXPECT_EQ(Stored("PHONE2"), "5550100");
    // The modem link reads them back in its own form.
    EXPECT_EQ(s.ReadComm().modem.connect2, Cp("<고속망>"));
    EXPECT_EQ(LoadModemForm(s).secondary.network, 2u);
}

// A line whose ports open or not and answer or not, as the test says; it records the order
// of what detection did.
class ScriptedLine : public ModemProbeLine {
public:
    std::vector<int> opening;  // ports that open
    int answering = 0;         // the port that answers "OK"
    std::vector<std::string> did;
    int open = 0;

    bool Open(int number) override {
        did.push_back("open " + std::to_string(number));
        bool opened = std::find(opening.begin(), opening.end(), number) != opening.end();
        open = opened ? number : 0;
        return opened;
    }
    bool AnswersOk() override {
        did.push_back("AT");
        return open != 0 && open == answering;
    }
    void Close() override {
        did.push_back("close");
        open = 0;
    }
    void Pause(std::chrono::milliseconds duration) override {
        did.push_back("pause " + std::to_string(duration.count()));
    }
};

TEST(ModemDetectionTest, FirstPortAnsweringOkIsTheModem) {
    struct Case {
        std::vector<int> opening;
        int answering;
        std::optional<int> found;
        std::string message;
    };
    const Case cases[] = {
        {{1, 2, 4, 7}, 4, 4, "COM4 에서 모뎀을 찾았습니다."},
        {{9}, 9, 9, "COM9 에서 모뎀을 찾았습니다."},
        {{1, 2, 3}, 0, std::nullopt, "모뎀을 찾을수 없습니다."},
        {{}, 5, std::nullopt, "모뎀을 찾을수 없습니다."},
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        line.opening = c.opening;
        line.answering = c.answering;
        RecordingView view;
        std::vector<std::string> status;
        auto found = DetectModem(
            line, [&](const std::string& text) { status.push_back(text); }, view);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(view.Texts(Kind::MessageBox), std::vector<std::string>{c.message});
        // The status starts with the search, names each port tried and ends cleared.
        ASSERT_GE(status.size(), 3u);
        EXPECT_EQ(status.front(), "모뎀 찾기중...");
        EXPECT_EQ(status[1], "COM1 찾기중...");
        EXPECT_EQ(status.back(), "");
        EXPECT_EQ(status.size(), 2u + std::size_t(c.found.value_or(9)));
        EXPECT_EQ(line.open, 0) << "a port is left open";
    }
}

TEST(ModemDetectionTest, EachPortIsOpenedAfterAPauseAndAskedAfterAnother) {
    ScriptedLine line;
    line.opening = {2};
    line.answering = 2;
    RecordingView view;
    DetectModem(
        line, [](const std::string&) {}, view);
    const std::vector<std::string> expected = {"close",  "pause 200", "open 1", "pause 200",
                                               "open 2", "pause 200", "AT",     "close"};
    EXPECT_EQ(line.did, expected);
}

// A modem on a pseudo-terminal behind the port link COM3; COM1 and COM2 lead nowhere.
TEST(ModemDetectionTest, FindsTheModemBehindThePortLink) {
    std::filesystem::path links = testing::ScratchFolder("modem_ports");
    ::setenv("WARDBANK_PORTS", links.c_str(), 1);
    serial_test::PtyPair modem;
    ASSERT_GE(modem.master, 0);
    std::filesystem::create_symlink(modem.name, links / "COM3");
    for (const char* dead : {"COM1", "COM2"})
        std::filesystem::create_symlink(links / "nothing", links / dead);

    std::atomic<bool> asked{false};
    std::thread answer([&] {
        std::string heard;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (heard.find("AT\r") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::string got = modem.ReadSome(250);
            // Until the port opens its end, the terminal reports a hang-up at once.
            if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            heard += got;
        }
        if (heard.find("AT\r") == std::string::npos) return;
        asked = true;
        (void)!::write(modem.master, "AT\r\r\nOK\r\n", 9);
    });
    SerialProbeLine line;
    RecordingView view;
    auto found = DetectModem(
        line, [](const std::string&) {}, view);
    answer.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(found, 3);
    EXPECT_EQ(view.Texts(Kind::MessageBox),
              std::vector<std::string>{"COM3 에서 모뎀을 찾았습니다."});
}

}  // namespace
}  // namespace keelbox
