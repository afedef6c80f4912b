// The registry layout with its defaults, the stored password forms, GetRegInfo's text and the
// session error messages.

#include "keelbox/frame/settings.h"

#include "keelbox/frame/frame.h"
#include "keelbox/frame/result_codes.h"
#include "keelbox/frame/stored_password.h"
#include "keelbox/frame/view.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

using testing::Cp;
using testing::RegistryTest;

// Read builds a new Settings over the shared store under the given root each time, so every read
// sees the values the test has just set.
class SettingsTest : public RegistryTest {
protected:
    Settings Read(const std::string& root = "R") { return Settings(*store_, root); }
};

// Reading values that are absent yields defaults, such as the modem init string and a timeout of
// "120". It never creates the user or comm sections in the store.
TEST_F(SettingsTest, MissingValuesReadAsTheDefaultsAndNothingIsWritten) {
    UserInfo u = Read().ReadUserInfo();
    EXPECT_EQ(u.loginId, "");
    EXPECT_EQ(u.password, "");
    EXPECT_FALSE(u.deleteCheck || u.headerCheck || u.headerValCheck || u.compressCheck ||
                 u.passwordCheck || u.errorCheck || u.messageCheck);
    EXPECT_EQ(u.pppEnable, 0);
    CommSettings c = Read().ReadComm();
    EXPECT_FALSE(c.comType.has_value());
    // Host and PPP script selections default to -1, while an unset COM-TYPE reads as no value at
    // all rather than a number.
    EXPECT_EQ(c.hostName, -1);
    EXPECT_EQ(c.pppScript, -1);
    EXPECT_EQ(c.modem.modemInit, "at&c1x3m3l3");
    HostEntry h = Read().ReadHost(1);
    EXPECT_EQ(h.timeout, "120");
    EXPECT_EQ(h.ip, "");
    EXPECT_TRUE(Read().ReadHeaderInfo().empty());
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kUserInfo)));
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm)));
}

TEST_F(SettingsTest, ValuesAreReadUnderTheirSectionAndNumberedNames) {
    SetText("R", kComm, "HOST-IP1", "10.0.0.9");
    SetText("R", kComm, "host-port1", "7334");  // names match without regard to case
    SetText("R", kComm, "HOST-TIMEOUT1", "30");
    SetInteger("R", kComm, "COM-TYPE", 0);
    SetInteger("R", kUserInfo, "ERRORCHECK", 1);
    SetText("R", kUserInfo, "SENDDIR", "/data/송신");  // the store keeps UTF-8
    HostEntry h = Read().ReadHost(1);
    EXPECT_EQ(h.ip, "10.0.0.9");
    EXPECT_EQ(h.port, "7334");
    EXPECT_EQ(h.timeout, "30");
    EXPECT_EQ(Read().ReadComm().comType, 0);
    UserInfo u = Read().ReadUserInfo();
    EXPECT_TRUE(u.errorCheck);
    // The store holds UTF-8; Settings hands text on as CP949 bytes, which is why the expected
    // value goes through Cp.
    EXPECT_EQ(u.sendDir, Cp("/data/송신"));  // handed on as CP949 bytes
    // NumberedName just appends the number, even 0.
    EXPECT_EQ(NumberedName("HOST-IP", 0), "HOST-IP0");
}

// COUNT decides how many entries are read, numbered from 0. Names past COUNT are ignored, missing
// ones read as empty, and padding in values is kept.
TEST_F(SettingsTest, HeaderInfoEntries) {
    SetInteger("R", kHeaderInfo, "COUNT", 2);
    SetText("R", kHeaderInfo, "FILENAME0", "PAY.TXT     ");
    SetText("R", kHeaderInfo, "DOCNAME0", "AP300");
    SetText("R", kHeaderInfo, "RECEIVER0", "BANK001;");
    SetInteger("R", kHeaderInfo, "TYPE0", 1);
    SetText("R", kHeaderInfo, "FILENAME2", "BEYOND");  // past COUNT: not an entry
    auto entries = Read().ReadHeaderInfo();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].fileName, "PAY.TXT     ");
    EXPECT_EQ(entries[0].type, 1);
    EXPECT_EQ(entries[1].fileName, "");  // entry 1 missing: empty values

    // A negative COUNT yields no entries.
    SetInteger("R", kHeaderInfo, "COUNT", -5);
    EXPECT_TRUE(Read().ReadHeaderInfo().empty());
}

// The binary PASSWORDBIN value, once present, is preferred over the scrambled PASSWORD text for
// both Password and ReadUserInfo.
TEST_F(SettingsTest, PasswordBinWinsOverPassword) {
    SetText("R", kUserInfo, "PASSWORD", ScramblePassword("fromtext"));
    EXPECT_EQ(Read().Password(), "fromtext");
    ASSERT_TRUE(Section("R", kUserInfo).WriteBinary("PASSWORDBIN", PasswordBinFor("frombin")));
    EXPECT_EQ(Read().Password(), "frombin");
    EXPECT_EQ(Read().ReadUserInfo().password, "frombin");
}

// WritePassword stores both forms, so each reads back to the same plain text.
TEST_F(SettingsTest, WrittenValuesReadBackAndTextIsKeptAsUtf8) {
    Settings settings = Read();
    ASSERT_TRUE(settings.WriteText(kComm, "CONNECT1", Cp("<고속망>")));
    ASSERT_TRUE(settings.WriteInteger(kComm, "COM-TYPE", 2));
    ASSERT_TRUE(settings.WritePassword("pw1234"));
    EXPECT_EQ(Section("R", kComm).ReadText("CONNECT1"), "<고속망>");
    // Text looks names up regardless of case and converts the stored UTF-8 back to CP949.
    EXPECT_EQ(settings.Text(kComm, "connect1"), Cp("<고속망>"));
    EXPECT_EQ(settings.ReadComm().comType, 2);
    EXPECT_EQ(settings.Password(), "pw1234");
    EXPECT_EQ(PasswordFromText(Section("R", kUserInfo).ReadText("PASSWORD").value_or("")),
              "pw1234");
    EXPECT_EQ(Section("R", kUserInfo).ReadBinary("PASSWORDBIN"), PasswordBinFor("pw1234"));
}

// Scrambling adds the matching PasswordKey byte to each password byte. The sum is kept modulo 256,
// so high bytes wrap and still come back exactly.
TEST(StoredPasswordTest, ScrambledFormsHoldRawBytes) {
    // Bytes near the top of the range wrap around modulo 256.
    std::string plain =
        "\xF0\xFE"
        "ab";
    std::string scrambled = ScramblePassword(plain);
    EXPECT_EQ(static_cast<std::uint8_t>(scrambled[0]), (0xF0 + PasswordKey[0]) & 0xFF);
    EXPECT_EQ(PasswordFromText(scrambled), plain);

    // The binary form is a fixed 12 bytes: scrambled text, then zero bytes. So "pw" has a zero at
    // index 2.
    auto bin = PasswordBinFor("pw");
    ASSERT_EQ(bin.size(), 12u);
    EXPECT_EQ(bin[0], static_cast<std::uint8_t>('p' + PasswordKey[0]));
    EXPECT_EQ(bin[2], 0);
    EXPECT_EQ(PasswordFromBin(bin), "pw");
    // Only 12 bytes count, and the text ends at the first zero.
    EXPECT_EQ(PasswordFromBin(PasswordBinFor("123456789012345")), "123456789012");
}

// The random source hands out the listed bytes in order and then 0x11 forever. Fill always reports
// success.
class ScriptedRandom : public RandomSource {
public:
    std::vector<std::uint8_t> bytes;
    std::size_t next = 0;
    bool Fill(std::span<std::uint8_t> out) override {
        for (auto& b : out)
            b = next < bytes.size() ? bytes[next++] : 0x11;
        return true;
    }
};

// The encoded text is one hex digit for length + 2, then 12 bytes as 24 lowercase hex digits, 25
// characters in all. The bytes are the scrambled password followed by random filler. The scripted
// 0xFF is passed over, so the filler for positions 2 to 4 is 00, fe, ab.
TEST(PppTextTest, ExactLayout) {
    ScriptedRandom random;
    random.bytes = {0xFF, 0x00, 0xFE, 0xAB};  // 255 is never used as filler
    auto text = EncodePppText("ab", random);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->size(), 25u);
    EXPECT_EQ((*text)[0], '4');  // length 2 plus 2
    char first[3];
    std::snprintf(first, sizeof first, "%02x", ('a' + PasswordKey[0]) & 0xFF);
    EXPECT_EQ(text->substr(1, 2), first);
    EXPECT_EQ(text->substr(5, 6), "00feab");  // fillers for positions 2.. from 0 to 254
    for (char c : *text)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    EXPECT_EQ(DecodePppText(*text), "ab");
}

// Lengths 0, 4, 8 and 12 round-trip, and 13 characters are refused. The length digit runs from '2'
// for empty to 'e' for 12.
TEST(PppTextTest, RoundTripsAndRefusals) {
    for (std::string plain : {std::string(), std::string("pumo"), std::string("mapletan"),
                              std::string("\x01\xFF\x80zzzzzzzzz")}) {
        auto text = EncodePppText(plain, DefaultRandom());
        ASSERT_TRUE(text) << plain;
        EXPECT_EQ(DecodePppText(*text), plain);
        EXPECT_EQ((*text)[0], "0123456789abcdef"[plain.size() + 2]);
    }
    // Decoding refuses: an empty text, 24 digits with no length digit, non-hex digits, a length
    // digit of 1 (below 2), and 'f' (15, above 14).
    EXPECT_FALSE(EncodePppText("1234567890123", DefaultRandom()));
    for (std::string bad : {std::string(""), std::string(24, '0'), std::string(25, 'g'),
                            "1" + std::string(24, '0'), "f" + std::string(24, '0')})
        EXPECT_FALSE(DecodePppText(bad)) << bad;
}

// A PPP value that does not decode reads as an empty string, while its neighbour still decodes.
TEST_F(SettingsTest, PppEntriesAreDecoded) {
    SetText("R", kComm, "PPP-ID0", *EncodePppText("zaru", DefaultRandom()));
    SetText("R", kComm, "PPP-PWD0", "not hex");
    PppEntry p = Read().ReadPpp(0);
    EXPECT_EQ(p.id, "zaru");
    EXPECT_EQ(p.pwd, "");
}

// The text is "<login id>;<medium>;<version>". COM-TYPE 0 with PPP_ENABLE 1 gives the internet
// medium and result 100. COM-TYPE 1 gives "PPP". Every other combination shown, including no
// values, gives the modem medium and result 1.
TEST_F(SettingsTest, RegInfoText) {
    struct Case {
        std::optional<std::int64_t> comType;
        std::optional<std::int64_t> pppEnable;
        std::string text;
        int result;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, Cp("kb01234;모뎀;V2.1.1.5,2115"), 1},
        {0, 1, Cp("kb01234;인터넷;V2.1.1.5,2115"), 100},
        {1, 0, "kb01234;PPP;V2.1.1.5,2115", 1},
        {2, 2, Cp("kb01234;모뎀;V2.1.1.5,2115"), 1},
    };
    SetText("R", kUserInfo, "LOGINID", "kb01234");
    for (const Case& c : cases) {
        auto comm = Section("R", kComm);
        auto user = Section("R", kUserInfo);
        (void)comm.DeleteValue("COM-TYPE");
        (void)user.DeleteValue("PPP_ENABLE");
        // Both values are deleted at the start of each case, so each case is built only from the
        // values it sets.
        if (c.comType) SetInteger("R", kComm, "COM-TYPE", *c.comType);
        if (c.pppEnable) SetInteger("R", kUserInfo, "PPP_ENABLE", *c.pppEnable);
        std::string text;
        EXPECT_EQ(RegInfoText(Read(), &text), c.result);
        EXPECT_EQ(text, c.text);
        // The text plus a terminating zero fits in the login length plus 22 bytes.
        EXPECT_LE(text.size() + 1, std::string("kb01234").size() + 22);
    }
}

// A session error is code, sub-code and carried text. Some known codes append the sub-code in
// parentheses, -2015 does not, and -2024 and -2033 show the carried text. An unknown code shows
// the code itself.
TEST(SessionErrorTest, Messages) {
    struct Case {
        SessionError error;
        std::string message;
    };
    const Case cases[] = {
        {{0, 0, ""}, "성공"},
        {{-2012, 111, ""}, "TCP 서버에 연결할 수 없습니다.(111)"},
        {{-2013, 104, ""}, "데이터를 수신하는 중에 에러가 발생하였습니다.(104)"},
        {{-2015, 5, ""}, "서버와 연결이 끊겼습니다."},
        {{-2024, 0, "로그인 실패"}, "로그인 실패"},
        {{-2033, 0, "회선이 통화중입니다."}, "회선이 통화중입니다."},
        {{-2043, 0, ""}, "저장할 파일을 생성할 수가 않습니다.(수신)"},
        {{-2091, 0, ""}, "사용자 요청으로 시스템이 종료되었습니다."},
        {{-1234, 99, ""}, "알수없는 에러코드 입니다.(-1234)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionErrorMessage(c.error), c.message);
}

// Failure words make a line red even when a blue word such as "end" is also present. Completion
// words make it blue, and everything else is black.
TEST(ProgressColourTest, Rule) {
    EXPECT_EQ(ProgressLineColour("송신 실패"), ProgressColour::Red);
    EXPECT_EQ(ProgressLineColour("socket err 10061"), ProgressColour::Red);
    EXPECT_EQ(ProgressLineColour("전송 중지 후 종료"), ProgressColour::Red);  // red wins
    EXPECT_EQ(ProgressLineColour("송신 완료"), ProgressColour::Blue);
    EXPECT_EQ(ProgressLineColour("LOG 수행종료"), ProgressColour::Blue);
    EXPECT_EQ(ProgressLineColour("접속중입니다."), ProgressColour::Black);
}

}  // namespace
}  // namespace keelbox
