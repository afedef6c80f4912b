// The header-information editor without its window: the receivers' form, the checks of ">>"
// in their order, deleting, the row text and what OK writes.

#include "keelbox/setup/header_info.h"

#include "keelbox/frame/recording_view.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

using testing::RegistryTest;

TEST(HeaderReceiversTest, EachReceiverHasSevenCharactersAndEndsWithASeparator) {
    // This text holds 1000 receivers of seven characters, each followed by ";", for 8000
    // characters in all.
    const std::string many = [] {
        std::string s;
        for (int i = 0; i < 1000; ++i)
            s += "ABCDEFG;";
        return s;
    }();
    struct Case {
        std::string receivers;
        std::optional<std::string_view> message;
    };
    // A receiver must be seven characters followed by ";". "abc" or an empty receiver gives a
    // length error, while a missing final ";" or the eight-character "testID12" gives a form
    // error. Dropping the first 8 characters of many leaves 999 receivers, which is accepted; 1000
    // is too many.
    const Case cases[] = {
        {"testID1;testID2;", std::nullopt}, {"testID1;", std::nullopt},
        {"testID1;abc;", kReceiverLength},  {";", kReceiverLength},
        {"testID1;;", kReceiverLength},     {"testID1", kReceiverForm},
        {"testID1;test", kReceiverForm},    {"testID12;", kReceiverForm},
        {many.substr(8), std::nullopt},  // 999 receivers
        {many, kTooManyReceivers},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters go into the trace, so the long text does not flood a
        // failure.
        SCOPED_TRACE(c.receivers.substr(0, 20));
        EXPECT_EQ(CheckReceivers(c.receivers), c.message);
    }
}

class HeaderInfoTest : public RegistryTest {
protected:
    Settings settings() { return Settings(*store_, "R"); }
    // The entry is written straight into the header-info section as FILENAME, DOCNAME, RECEIVER
    // and TYPE, each with the row number appended.
    void Entry(int i, const char* file, const char* doc, const char* receivers, int type) {
        auto key = Section("R", kHeaderInfo);
        ASSERT_TRUE(key.WriteText(NumberedName("FILENAME", i), file));
        ASSERT_TRUE(key.WriteText(NumberedName("DOCNAME", i), doc));
        ASSERT_TRUE(key.WriteText(NumberedName("RECEIVER", i), receivers));
        ASSERT_TRUE(key.WriteInteger(NumberedName("TYPE", i), type));
    }
    RecordingView view_;
};

TEST_F(HeaderInfoTest, AddChecksInOrderAndRefusesADuplicateFileName) {
    SetInteger("R", kHeaderInfo, "COUNT", 1);
    // The file name is stored padded to 12 characters ("Ap3001" plus six spaces). The editor shows
    // it trimmed.
    Entry(0, "Ap3001      ", "AP300", "BANK001;", 0);
    HeaderInfoEditor editor(settings());
    // When the editor opens, the first row is selected and its values are copied into the fields.
    ASSERT_EQ(editor.Selected(), 0u);
    EXPECT_EQ(editor.fields.fileName, "Ap3001");  // the row's values fill the fields
    EXPECT_EQ(editor.fields.docName, "AP300");

    struct Case {
        HeaderRow fields;
        std::string_view message;
    };
    // Fields are given in the order file name, binary, document name, receivers. The fourth case
    // has bad receivers yet reports a duplicate, so duplicates are checked before the receivers'
    // form. Duplicates are found whatever the letter case or trailing spaces.
    const Case cases[] = {
        {{"", false, "", ""}, kNoFileName},
        {{"new", false, "", "x"}, kNoDocName},
        {{"new", false, "AP300", ""}, kNoReceivers},
        {{"AP3001", true, "AP300", "bad"}, kDuplicateEntry},          // letter case does not count
        {{"ap3001  ", false, "AP300", "BANK001;"}, kDuplicateEntry},  // nor the filling
        {{"other", false, "AP300", "BANK001;abc;"}, kReceiverLength},
    };
    for (const Case& c : cases) {
        view_.events.clear();
        editor.fields = c.fields;
        EXPECT_FALSE(editor.Add(view_));
        // Each refusal shows exactly one message, and no row is added.
        EXPECT_EQ(view_.AllTexts(), std::vector<std::string>{std::string(c.message)});
    }
    EXPECT_EQ(editor.Rows().size(), 1u);

    editor.fields = {"Ap3002", true, "AP200", "BANK001;BANK002;"};
    ASSERT_TRUE(editor.Add(view_));
    EXPECT_EQ(editor.Rows().size(), 2u);
    // The added row goes at the end and becomes the selected one.
    EXPECT_EQ(editor.Selected(), 1u);
    // The row text pads the file name to 12 and the type to 6 ("Text" plus two spaces), with one
    // space between fields: "Ap3002" plus seven spaces, then "Binary".
    EXPECT_EQ(HeaderRowText(editor.Rows()[1]), "Ap3002       Binary AP200 BANK001;BANK002;");
    EXPECT_EQ(HeaderRowText(editor.Rows()[0]), "Ap3001       Text   AP300 BANK001;");
}

TEST_F(HeaderInfoTest, DeleteSelectsThePreviousRowAndAnEmptyListClearsTheFields) {
    SetInteger("R", kHeaderInfo, "COUNT", 3);
    Entry(0, "A", "D1", "BANK001;", 0);
    Entry(1, "B", "D2", "BANK001;", 1);
    Entry(2, "C", "D3", "BANK001;", 0);
    HeaderInfoEditor editor(settings());
    editor.Select(2);
    // Deleting row 2 selects the row before it, "B", whose stored type 1 shows as binary.
    ASSERT_TRUE(editor.Delete(view_));
    EXPECT_EQ(editor.Selected(), 1u);
    EXPECT_EQ(editor.fields.fileName, "B");
    EXPECT_TRUE(editor.fields.binary);
    editor.Select(0);
    // Deleting row 0 leaves "B" as the only row, and it is selected at 0.
    ASSERT_TRUE(editor.Delete(view_));
    EXPECT_EQ(editor.Selected(), 0u);  // no previous row: the first
    EXPECT_EQ(editor.fields.fileName, "B");
    ASSERT_TRUE(editor.Delete(view_));
    // Once the last row is gone, nothing is selected and the fields go back to empty and Text.
    // Deletes that remove a row show no message; only deleting from an empty list does.
    EXPECT_FALSE(editor.Selected());
    EXPECT_EQ(editor.fields.fileName, "");
    EXPECT_FALSE(editor.fields.binary);  // "Text" is chosen
    EXPECT_TRUE(view_.events.empty());
    EXPECT_FALSE(editor.Delete(view_));
    EXPECT_EQ(view_.AllTexts(), std::vector<std::string>{std::string(kNothingToDelete)});
}

TEST_F(HeaderInfoTest, OkWritesPaddedRowsAndLeavesEntriesBeyondTheCount) {
    SetInteger("R", kHeaderInfo, "COUNT", 3);
    Entry(0, "A", "D1", "BANK001;", 0);
    Entry(1, "B", "D2", "BANK002;", 1);
    Entry(2, "C", "D3", "BANK003;", 0);
    {
        // This editor is dropped without calling Save, so its added row never reaches the store.
        HeaderInfoEditor untouched(settings());
        untouched.fields = {"Z", false, "D9", "BANK009;"};
        ASSERT_TRUE(untouched.Add(view_));  // without OK nothing is written
    }
    EXPECT_EQ(Section("R", kHeaderInfo).ReadInteger("COUNT"), 3);

    // Deleting A, then C (now at row 1), then adding a row leaves the rows B and 송신파일.
    HeaderInfoEditor editor(settings());
    editor.Select(0);
    ASSERT_TRUE(editor.Delete(view_));
    editor.Select(1);
    ASSERT_TRUE(editor.Delete(view_));
    editor.fields = {"송신파일", false, "AP300", "BANK004;"};
    ASSERT_TRUE(editor.Add(view_));
    Settings s = settings();
    editor.Save(s);
    auto key = Section("R", kHeaderInfo);
    EXPECT_EQ(key.ReadInteger("COUNT"), 2);
    // File names are padded to 12 and document names to 5. "송신파일" is four CP949 characters of two
    // bytes each, so it gets four spaces, while receivers are written as they are.
    EXPECT_EQ(key.ReadText("FILENAME0"), "B           ");
    EXPECT_EQ(key.ReadText("DOCNAME0"), "D2   ");
    EXPECT_EQ(key.ReadInteger("TYPE0"), 1);
    EXPECT_EQ(key.ReadText("FILENAME1"), "송신파일    ");  // 12 bytes in CP949
    EXPECT_EQ(key.ReadText("RECEIVER1"), "BANK004;");
    EXPECT_EQ(key.ReadInteger("TYPE1"), 0);
    // Only the first COUNT rows are rewritten, so numbered values past the new count keep their
    // old text.
    EXPECT_EQ(key.ReadText("FILENAME2"), "C");  // beyond the count: left as it was

    std::vector<HeaderEntry> read = s.ReadHeaderInfo();
    ASSERT_EQ(read.size(), 2u);
    // The name read back keeps its padding to the field width rather than being trimmed.
    EXPECT_EQ(read[1].fileName.size(), kHeaderFileNameWidth);
}

}  // namespace
}  // namespace keelbox
