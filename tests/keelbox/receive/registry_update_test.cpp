/*
 * Tests the registry update file at two levels: ParseRegistryChange turning one line into a typed
 * change, and ApplyRegistryUpdate writing every valid change of the result folder's UPREG.DAT into
 * the store, deleting the file and reporting the count. RunRegistryUpdate is then checked as the
 * frame calls it, reading the result folder from the settings and handing it back in the caller's
 * buffer.
 */
#include "keelbox/receive/registry_update.h"

#include <gtest/gtest.h>

#include "keelbox/frame/recording_view.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox::testing {
namespace {

using Kind = RecordingView::Kind;

// The expected fields of one parsed line. For type 'S' the number stays 0, and for type 'I' the
// text stays empty.
struct LineCase {
    std::string line;
    char type = 'S';
    std::string section, name, text;
    std::int64_t number = 0;
};

TEST(RegistryChangeTest, LinesOfTheUpdateFile) {
    // Only the first '=' splits name from value, so "a=b" is a value of its own. An integer may
    // have leading blanks and trailing letters (" 42abc" gives 42). The character after the type
    // is not checked ("SxCOMM").
    const LineCase cases[] = {
        {"S USERINFO/LOGINID=kb01234\r\n", 'S', "USERINFO", "LOGINID", "kb01234"},
        {"I COMM/COM-TYPE=2\r\n", 'I', "COMM", "COM-TYPE", "", 2},
        {"I COMM/HOST-NAME=-1\r\n", 'I', "COMM", "HOST-NAME", "", -1},
        {"I COMM/X= 42abc\r\n", 'I', "COMM", "X", "", 42},
        {"S COMM/HOST-IP0=a=b\r\n", 'S', "COMM", "HOST-IP0", "a=b"},
        {"S COMM/EMPTY=\r\n", 'S', "COMM", "EMPTY", ""},
        // The last line may lack its line end; its value is kept whole.
        {"S COMM/LAST=value", 'S', "COMM", "LAST", "value"},
        {"SxCOMM/A=1\n", 'S', "COMM", "A", "1"},
    };
    for (const LineCase& c : cases) {
        std::optional<RegistryChange> change = ParseRegistryChange(c.line);
        ASSERT_TRUE(change) << c.line;
        EXPECT_EQ(change->type, c.type) << c.line;
        EXPECT_EQ(change->section, c.section) << c.line;
        EXPECT_EQ(change->name, c.name) << c.line;
        EXPECT_EQ(change->text, c.text) << c.line;
        EXPECT_EQ(change->number, c.number) << c.line;
    }
    // Skipped: another type, no "/" or "=", an empty section or name, an integer without
    // digits or beyond 64 bits, a line too short to hold anything.
    for (std::string_view line :
         {"X COMM/A=1\r\n", "s COMM/A=1\r\n", "S COMM-A=1\r\n", "S COMM/A\r\n", "S /A=1\r\n",
          "S COMM/=1\r\n", "I COMM/A=x\r\n", "I COMM/A=99999999999999999999\r\n", "S", ""})
        EXPECT_FALSE(ParseRegistryChange(line)) << line;
}

class ApplyTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // Each test gets a result folder of its own, named after the test.
        result_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Returns 1 in every case here: with changes, with an empty file, and with no file at all.
    int Apply() { return ApplyRegistryUpdate(*store_, "Riv", result_, view_); }
    std::optional<std::string> TextOf(std::string_view section, std::string_view name) {
        auto key = store_->OpenKey(SectionPath("Riv", section), false);
        // Gives nullopt when the section key does not exist, not only when the value is missing.
        return key ? key->ReadText(name) : std::nullopt;
    }

    std::filesystem::path result_;
    RecordingView view_;
};

TEST_F(ApplyTest, WritesEveryValueDeletesTheFileAndCounts) {
    std::string lines =
        "S USERINFO/LOGINID=kb99999\r\n"
        "I COMM/COM-TYPE=1\r\n"
        "# a remark that is skipped\r\n"
        "S COMM/HOST-IP0=" +
        Cp("주소") + "\r\n";
    lines += "S COMM/LONG=" + std::string(5000, 'x') + "\r\n";  // over-long: skipped whole
    lines += "S COMM/AFTER=yes\r\n";
    // A lower-case file name is still found.
    WriteBytes(result_ / "upreg.dat", lines);
    // The count is 4 (LOGINID, COM-TYPE, HOST-IP0, AFTER). The remark and the over-long line are
    // skipped, and the line after the long one is still read.
    EXPECT_EQ(Apply(), 1);
    EXPECT_EQ(TextOf("USERINFO", "LOGINID"), "kb99999");
    EXPECT_EQ(store_->OpenKey(SectionPath("Riv", "COMM"), false)->ReadInteger("COM-TYPE"), 1);
    // The value was written in CP949 and is read back as UTF-8.
    EXPECT_EQ(TextOf("COMM", "HOST-IP0"), "주소");  // the store keeps UTF-8
    EXPECT_EQ(TextOf("COMM", "AFTER"), "yes");
    EXPECT_EQ(TextOf("COMM", "LONG"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(result_ / "upreg.dat"));
    EXPECT_EQ(view_.Texts(Kind::MessageBox),
              std::vector<std::string>{"레지스트리값 변경 성공 [4개]\n"});
}

TEST_F(ApplyTest, EmptyFileIsDeletedWithNoChanges) {
    WriteBytes(result_ / "UPREG.DAT", "");
    EXPECT_EQ(Apply(), 1);
    EXPECT_FALSE(std::filesystem::exists(result_ / "UPREG.DAT"));
    EXPECT_EQ(view_.Texts(Kind::MessageBox),
              std::vector<std::string>{"레지스트리값 변경 성공 [0개]\n"});
}

TEST_F(ApplyTest, NoFileIsNothingToDo) {
    EXPECT_EQ(Apply(), 1);
    // Without a file, no message is shown at all.
    EXPECT_TRUE(view_.events.empty());
}

// What the exports RegistryUpdate and Upgrade do in the frame.
TEST_F(ApplyTest, RunGivesTheResultFolder) {
    // RunRegistryUpdate takes the result folder from RESULTDIR in the user info settings, not from
    // a parameter.
    SetText("Riv", kUserInfo, "RESULTDIR", result_.string());
    WriteBytes(result_ / "UPREG.DAT", "S USERINFO/APPENDCHECK=1\r\n");
    LibraryState state;
    state.UseRoot("Riv");
    CallContext context{state, *store_, Settings(*store_, "Riv"), view_};
    char out[512] = "untouched";
    EXPECT_EQ(RunRegistryUpdate(context, out), 1);
    EXPECT_EQ(std::string(out), result_.string());
    EXPECT_EQ(TextOf("USERINFO", "APPENDCHECK"), "1");

    // Without a file there is nothing to do, and the folder is still given.
    std::fill(std::begin(out), std::end(out), 'x');
    EXPECT_EQ(RunRegistryUpdate(context, out), 1);
    EXPECT_EQ(std::string(out), result_.string());
}

}  // namespace
}  // namespace keelbox::testing
