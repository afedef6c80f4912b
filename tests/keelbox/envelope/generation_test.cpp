// Header generation from the "HEADERINFO" entries.

#include "keelbox/envelope/envelope_header.h"
#include "platform/text/cp949.h"
#include "tests/keelbox/envelope/envelope_fixture.h"

namespace keelbox::envelope::testing {
namespace {

using GenerationTest = EnvelopeTest;

TEST_F(GenerationTest, HeadersAreAddedFromTheMatchingEntry) {
    // Entry file names are padded to 12 characters; the "OTHER.TXT" entry matches no file.
    AddEntry("OTHER.TXT   ", "XX001", "ZZZZZZZ;");
    AddEntry("PAY.TXT     ", "AP300", "BANK001;BANK002;");
    AddEntry("LONGFILENAME", "BIN01", "BANK003;", 1);
    WriteBytes(send_ / "pay.txt", "11 body\r\n");         // name compared without case
    WriteBytes(send_ / "LONGFILENAME1.DAT", "\x01\x02");  // first 12 characters match
    // Files that already carry a new or older header are left exactly as they are.
    const std::string hasHeader = Head("N", 4) + "abcd";
    const std::string hasOld = "<<header>>kb01234 AP300  001BANK001;\r\nxy\r\n";
    WriteBytes(send_ / "HAS.TXT", hasHeader);
    WriteBytes(send_ / "OLD.TXT", hasOld);

    PreparationContext context = Context();
    StepOutcome outcome = GenerateHeaders(context);
    ASSERT_TRUE(outcome.ok) << ::testing::PrintToString(view_.AllTexts());
    // The count covers all four send files, including the two that were left untouched.
    EXPECT_EQ(outcome.sendFiles, 4);
    // The receivers "BANK001;BANK002;" become the count 002 and two 10-wide fields. The length 9
    // is the body "11 body\r\n".
    EXPECT_EQ(Send("pay.txt"),
              "<<NEHEAD>>1N0000000009          kb01234   AP300 002BANK001   BANK002   \r\n"
              "11 body\r\n");
    // The entry's type 1 gives form "B" for the binary body.
    EXPECT_EQ(Send("LONGFILENAME1.DAT"),
              std::string("<<NEHEAD>>1B0000000002          kb01234   BIN01 001BANK003   \r\n") +
                  "\x01\x02");
    EXPECT_EQ(Send("HAS.TXT"), hasHeader);
    EXPECT_EQ(Send("OLD.TXT"), hasOld);
    EXPECT_FALSE(std::filesystem::exists(send_ / "EDIHEAD.TMP"));
    EXPECT_EQ(view_.Texts(Kind::Progress),
              std::vector<std::string>{"송신파일의 헤더정보를 생성하고 있습니다."});
}

TEST_F(GenerationTest, Failures) {
    struct Case {
        bool withEntry;
        std::string fileName;
        std::string content;
        OperationKind kind;
        std::string notice;
    };
    // The cases are: no entries at all; an entry whose name matches no file; a matching file that
    // is empty; and no files at all. In the last case a plain send and a send-and-receive produce
    // different notices.
    const Case cases[] = {
        {false, "A.TXT", "x", OperationKind::Send, "생성할 Header정보가 등록되지 않았습니다.[mk]"},
        {true, "B.TXT", "x", OperationKind::Send,
         "송신파일(B.TXT)에 생성할 헤더정보가 등록되어있지 않습니다.[mk]"},
        {true, "A.TXT", "", OperationKind::Send, "송신파일(A.TXT)을 읽을수 없습니다.[mk]"},
        {true, "", "", OperationKind::Send, "송신파일이 존재하지 않습니다.[mk]"},
        {true, "", "", OperationKind::SendAndReceive,
         "송신파일이 존재하지 않아 수신만 수행합니다.[mk]"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Events and entries are cleared so that Texts shows only this case's notice.
        view_.events.clear();
        entries_.clear();
        if (c.withEntry) AddEntry("A.TXT", "AP300", "BANK001;");
        // An empty fileName means no file is written for this case.
        if (!c.fileName.empty()) WriteBytes(send_ / c.fileName, c.content);
        kind_ = c.kind;
        PreparationContext context = Context();
        EXPECT_FALSE(GenerateHeaders(context).ok);
        EXPECT_EQ(view_.Texts(Kind::Notice), std::vector<std::string>{c.notice});
        if (!c.fileName.empty()) {
            EXPECT_EQ(Send(c.fileName), c.content);
        }
    }
}

TEST(EnvelopeHeaderTest, ReceiverFieldsFollowTheReceiverText) {
    auto header = GeneratedHeader(false, 5, "kb01234", "AP300", "AAAAAAA;BBB;");
    ASSERT_TRUE(header);
    // The second receiver is taken from position 8 as 7 characters, right-aligned.
    EXPECT_EQ(header->substr(48), "002AAAAAAA      BBB;   \r\n");
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "ABCDEFG;";
    // 1000 receivers of 8 characters each make the header too long, so generation returns no
    // header.
    EXPECT_FALSE(GeneratedHeader(false, 1, "id", "D", many));
}

// A header goes to the bank: a Korean document name longer than its six bytes is cut at the
// byte width, as every field of a record sent to the bank is, even inside a syllable.
TEST(EnvelopeHeaderTest, DocumentNameIsCutAtTheByteWidth) {
    const std::string name = platform::text::ToCp949("가a나다");  // 7 bytes
    auto header = GeneratedHeader(false, 5, "kb01234", name, "AAAAAAA;");
    ASSERT_TRUE(header);
    // Only the first 6 of the 7 bytes are kept, and the receiver count still starts at offset 48.
    EXPECT_EQ(header->substr(42, 6), name.substr(0, 6));
    EXPECT_EQ(header->substr(48, 3), "001");
}

}  // namespace
}  // namespace keelbox::envelope::testing
