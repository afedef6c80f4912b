// The header check: walking the documents of each send file, filling in sizes, converting
// older headers, and the faults in the error log.

#include "keelbox/envelope/envelope_header.h"
#include "tests/keelbox/envelope/envelope_fixture.h"

namespace keelbox::envelope::testing {
namespace {

class CheckTest : public EnvelopeTest {
protected:
    // Check builds a fresh ErrorLog on every call over the router, the result folder and the send
    // folder, runs CheckHeaders, and copies the log's fault count into faults_ once the step has
    // finished. faults_ therefore reflects only the latest call. errorCheck is passed straight to
    // the ErrorLog and defaults to off.
    StepOutcome Check(bool errorCheck = false) {
        PreparationContext context = Context();
        ErrorLog errors(router_, result_, send_, errorCheck);
        StepOutcome outcome = CheckHeaders(context, errors);
        faults_ = errors.FaultCount();
        return outcome;
    }
    int faults_ = 0;
};

TEST_F(CheckTest, WellFormedFilesPassUnchanged) {
    // Two documents in one file: a 3-byte text body, then a binary "B" document whose 2-byte body
    // contains a NUL. Each header's length matches its body exactly, so nothing needs changing.
    const std::string two =
        Head("N", 3) + "abc" + Head("B", 2, "BIN01") + std::string("\x00\x01", 2);
    // substr(10) drops the 10-character "<<NEHEAD>>" marker, so this is the same one-byte header
    // under the "<<SMHEAD>>" marker. The check accepts it and leaves it as it is.
    const std::string smhead = "<<SMHEAD>>" + Head("N", 1).substr(10) + "z";
    WriteBytes(send_ / "TWO.TXT", two);
    WriteBytes(send_ / "SM.TXT", smhead);
    StepOutcome outcome = Check();
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.sendFiles, 2);
    EXPECT_EQ(faults_, 0);
    EXPECT_EQ(Send("TWO.TXT"), two);
    EXPECT_EQ(Send("SM.TXT"), smhead);
}

TEST_F(CheckTest, UnknownSizeIsFilledInAndTheFormMadeUpperCase) {
    // A header with length 0 and the lower-case form "b". The check counts the body "12345\r\n" as
    // 7 bytes, writes that length in, and rewrites the form as "B".
    std::string line = Head("b", 0);
    WriteBytes(send_ / "S.TXT", line + "12345\r\n");
    ASSERT_TRUE(Check().ok);
    EXPECT_EQ(faults_, 0);
    EXPECT_EQ(Send("S.TXT"), Head("B", 7) + "12345\r\n");
    // The rewrite must not leave EDIFILE.TMP behind in the send folder.
    EXPECT_FALSE(std::filesystem::exists(send_ / "EDIFILE.TMP"));
}

TEST_F(CheckTest, FaultsGoToTheErrorLogAndLeaveFilesAlone) {
    struct Case {
        std::string content;
        std::string line;  // the error log's line for the file "F.TXT"
    };
    // In every case the file stays as written and its faults go to ERROR.LOG, one line each, with
    // the code in brackets naming the check. For example: an empty file gives 001, text with no
    // header 002, a foreign sender in the first header 003, a first header of length 0 gives 006,
    // and 5 body bytes under a length of 9 give 008. Bytes after the last body that are no header
    // give 012. The last case is one file with two lines, (010) and (013).
    const Case cases[] = {
        {"", " F.TXT => 본문의 크기가 0 Bytes 입니다.(001)\n"},
        {"plain text\r\n", " F.TXT => 생성된 헤더가 틀립니다. (002)\n"},
        {Head("N", 1, "AP300", "other99") + "x",
         " F.TXT => 송신자ID (other99   )가 틀립니다. [003]\n"},
        {Head("N", 0), " F.TXT => 본문의 크기가 0 Bytes 입니다. (006)\n"},
        {Head("N", 9) + "short", " F.TXT => 파일의 크기가 틀립니다. (008)\n"},
        {Head("N", 1) + "x" + "garbage\r\n", " F.TXT => 파일의 크기가 틀립니다. (012)\n"},
        {Head("N", 1) + "x" + Head("N", 1, "AP300", "kb99999") + "y",
         " F.TXT => 송신자ID(kb99999   )가 틀립니다. (009)\n"},
        {Head("N", 1) + "x" + Head("N", 5) + "y", " F.TXT => 파일의 크기가 틀립니다. (008)\n"},
        {Head("N", 1) + "x" + "<<NEHEAD>>1Nabcdefghij" + Head("N", 1).substr(22) + "y",
         " F.TXT => 파일의 크기가 틀립니다. (011)\n"},
        {Head("N", 1) + "x" + Head("N", 0) + "y",
         " F.TXT => 본문의 크기가 0 Bytes 입니다. (010)\n"
         " F.TXT => 본문의 크기가 0 Bytes 입니다. (013)\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        WriteBytes(send_ / "F.TXT", c.content);
        EXPECT_TRUE(Check().ok);
        EXPECT_EQ(ErrorLogText(), Cp(c.line)) << c.line;
        // A file with faults must stay byte for byte as it was written.
        EXPECT_EQ(Send("F.TXT"), c.content);
    }
}

TEST_F(CheckTest, TwoOlderDocumentsBecomeTwoEnvelopes) {
    // Two older-style documents. Each header holds the sender, the document name, a three-digit
    // receiver count and receivers ending in ";". The second uses the lower-case marker
    // "<<header>>", which is still recognised.
    WriteBytes(send_ / "OLD.TXT",
               "<<HEADER>>kb01234 AP300  002BANK001;BANK002;\r\n"
               "line one\r\n"
               "line two\r\n"
               "<<header>>KB01234 AP200  001BANK003\r\n"
               "only\r\n");
    ASSERT_TRUE(Check().ok);
    EXPECT_EQ(faults_, 0);
    // In the converted headers, each body length runs up to the next header: "line one\r\nline
    // two\r\n" is 20 bytes and "only\r\n" is 6. Receivers become 10-wide fields, the document name
    // a 6-wide field, and the sender keeps its case.
    EXPECT_EQ(Send("OLD.TXT"),
              "<<NEHEAD>>1N0000000020          kb01234   AP300 002BANK001   BANK002   \r\n"
              "line one\r\n"
              "line two\r\n"
              "<<NEHEAD>>1N0000000006          KB01234   AP200 001BANK003   \r\n"
              "only\r\n");
    // Neither temporary file from the conversion may remain afterwards.
    EXPECT_FALSE(std::filesystem::exists(send_ / "EDIFILE.TMP"));
    EXPECT_FALSE(std::filesystem::exists(send_ / "BODY.TMP"));
}

TEST_F(CheckTest, OlderHeaderFaults) {
    struct Case {
        std::string content;
        std::string line;
    };
    const Case cases[] = {
        {"<<HEADER>>zz99999 AP300  001BANK001;\r\nx\r\n",
         " F.TXT => 송신자ID(zz99999)가 틀립니다. (014)\n"},
        {"<<HEADER>>kb01234 AP300  003BANK001;\r\nx\r\n",
         " F.TXT => 수신자 갯수(3)가 틀립니다.(014)\n"},
        // The second document has no body: the whole file stays as it was.
        {"<<HEADER>>kb01234 AP300  001BANK001;\r\nx\r\n<<HEADER>>kb01234 AP300  001BANK001;\r\n",
         " F.TXT => 본문의 크기가 0 Bytes 입니다. (016)\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        WriteBytes(send_ / "F.TXT", c.content);
        EXPECT_TRUE(Check().ok);
        EXPECT_EQ(ErrorLogText(), Cp(c.line));
        EXPECT_EQ(Send("F.TXT"), c.content);
        EXPECT_FALSE(std::filesystem::exists(send_ / "EDIFILE.TMP"));
    }
}

TEST_F(CheckTest, EmptyFolderFails) {
    // With no files in the send folder the step fails, and the only result is one notice.
    EXPECT_FALSE(Check().ok);
    EXPECT_EQ(view_.Texts(Kind::Notice),
              std::vector<std::string>{"송신파일이 존재하지 않습니다.[mk]"});
}

TEST_F(CheckTest, HeaderWithManyReceiversIsReadWhole) {
    std::string receivers;
    // 150 receivers of 8 characters each ("BANK100;" to "BANK249;") make a header longer than 1024
    // bytes. The check must read such a header line whole.
    for (int i = 0; i < 150; ++i)
        receivers += "BANK" + std::to_string(100 + i) + ";";
    auto header = GeneratedHeader(false, 2, "kb01234", "AP300", receivers);
    ASSERT_TRUE(header);
    ASSERT_GT(header->size(), 1024u);
    // Two documents share the same long header, each with a 2-byte body. The check must find the
    // second header after the first body and count no faults.
    WriteBytes(send_ / "M.TXT", *header + "ab" + *header + "cd");
    EXPECT_TRUE(Check().ok);
    EXPECT_EQ(faults_, 0);
}

}  // namespace
}  // namespace keelbox::envelope::testing
