// The preparation driver, the merge and the compression of the merged send file.

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/result_codes.h"
#include "tests/keelbox/envelope/envelope_fixture.h"

namespace keelbox::envelope::testing {
namespace {

using PreparationTest = EnvelopeTest;

// Each missing setting gives its own result code and its own notice. The login ID is checked
// before the send folder.
TEST_F(PreparationTest, SettingsMissing) {
    user_.loginId.clear();
    PreparationContext context = Context();
    EXPECT_EQ(PrepareSendFiles(context).sendResult, send_result::kNoLoginId);
    user_.loginId = "kb01234";
    user_.sendDir.clear();
    EXPECT_EQ(PrepareSendFiles(context).sendResult, send_result::kNoSendDir);
    EXPECT_EQ(view_.Texts(Kind::Notice),
              (std::vector<std::string>{"사용자ID가 등록되지 않았습니다.",
                                        "송신 디렉토리가 설정되어 있지 않습니다."}));
}

// A and B are merged in name order. The leftover EDIHEAD.TMP and the subfolder are not counted
// among the send files.
TEST_F(PreparationTest, MergeJoinsTheFilesInNameOrderIntoTheOutFolder) {
    WriteBytes(send_ / "B.TXT", Head("N", 2) + "bb");
    WriteBytes(send_ / "A.TXT", Head("N", 1) + "a");
    WriteBytes(send_ / "EDIHEAD.TMP", "left over from a broken run");
    std::filesystem::create_directories(send_ / "sub");
    PreparationContext context = Context();
    PreparationResult result = PrepareSendFiles(context);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.sendFiles, 2);
    // The merged file is written to the OUT folder beside the send folder, as OutFolderFor places
    // it.
    EXPECT_EQ(ReadBytes(Out() / "SENDFILE.TMP"), Head("N", 1) + "a" + Head("N", 2) + "bb");
    EXPECT_EQ(view_.Texts(Kind::Progress), std::vector<std::string>{"송신파일 준비중 입니다."});
}

TEST_F(PreparationTest, EmptyFolderFailsWithTheCodeOfTheFirstStep) {
    struct Case {
        bool headerCheck, headerValCheck;
        int code;
    };
    // The failure code depends on which settings are on. With headerCheck on, the code is -30
    // whatever headerValCheck is; with only headerValCheck on, it is -40; with neither, -50.
    for (Case c : {Case{true, false, -30}, Case{false, true, -40}, Case{false, false, -50},
                   Case{true, true, -30}}) {
        view_.events.clear();
        user_.headerCheck = c.headerCheck;
        user_.headerValCheck = c.headerValCheck;
        entries_ = {{"A.TXT", "AP300", "BANK001;", 0}};
        kind_ = OperationKind::SendAndReceive;
        PreparationContext context = Context();
        PreparationResult result = PrepareSendFiles(context);
        EXPECT_EQ(result.sendResult, c.code);
        EXPECT_EQ(view_.Texts(Kind::Notice).back(),
                  "송신파일이 존재하지 않아 수신만 수행합니다.[mk]");
        // No files found: no closing status line.
        EXPECT_EQ(view_.Texts(Kind::Progress).size(), 1u);
    }
}

// Two faulty files for every test: BAD1 has no header at all, and BAD2 has a second document of
// length 0, which gives the (010)/(013) pair.
class CheckedPreparationTest : public PreparationTest {
protected:
    void SetUp() override {
        PreparationTest::SetUp();
        user_.headerValCheck = true;
        WriteBytes(send_ / "BAD1.TXT", "no header\r\n");
        WriteBytes(send_ / "BAD2.TXT", Head("N", 1) + "x" + Head("N", 0) + "y");
    }
};

// With errorCheck on and every file faulty, both files are moved to send/ERROR. ERROR.LOG then
// holds three lines: one for BAD1 and two for BAD2.
TEST_F(CheckedPreparationTest, AllFaultyWithErrorCheckEndsWith003AfterMovingThem) {
    user_.errorCheck = true;
    PreparationContext context = Context();
    PreparationResult result = PrepareSendFiles(context);
    EXPECT_EQ(result.sendResult, send_result::kHeaderCheckFailed);
    EXPECT_EQ(view_.Texts(Kind::Notice),
              (std::vector<std::string>{"총건수 2건중 2건의 오류가 발생하였습니다.",
                                        "총건수 2건이 모두 오류입니다. 확인하여 주십시오."}));
    EXPECT_EQ(view_.Texts(Kind::Progress).back(), "송신파일 헤더정보 검사 오류로 종료합니다.(003)");
    EXPECT_EQ(view_.Texts(Kind::ErrorList).size(), 1u);
    // After the move no send files are left in the send folder.
    EXPECT_TRUE(ListSendFiles(send_).empty());
    EXPECT_EQ(ReadBytes(send_ / "ERROR" / "BAD1.TXT"), "no header\r\n");
    EXPECT_TRUE(std::filesystem::exists(send_ / "ERROR" / "BAD2.TXT"));
    const std::string log = ErrorLogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

// Without errorCheck, faults end the step with (002) and the files stay where they are.
TEST_F(CheckedPreparationTest, FaultsWithoutErrorCheckEndWith002) {
    WriteBytes(send_ / "GOOD.TXT", Head("N", 1) + "g");
    PreparationContext context = Context();
    PreparationResult result = PrepareSendFiles(context);
    EXPECT_EQ(result.sendResult, send_result::kHeaderCheckFailed);
    EXPECT_EQ(view_.Texts(Kind::Progress).back(), "송신파일 헤더정보 검사 오류로 종료합니다.(002)");
    EXPECT_TRUE(std::filesystem::exists(send_ / "BAD1.TXT"));
}

TEST_F(CheckedPreparationTest, TheUserDecidesWhetherTheGoodFilesGo) {
    user_.errorCheck = true;
    for (bool goOn : {false, true}) {
        // SetUp here is the CheckedPreparationTest override, so each round writes BAD1 and BAD2
        // again. errorCheck is then set once more for the round.
        SetUp();
        user_.errorCheck = true;
        WriteBytes(send_ / "GOOD.TXT", Head("N", 1) + "g");
        view_.events.clear();
        // The scripted answer to the single yes/no question decides whether the good file is sent.
        view_.yesNoAnswers = {goOn};
        PreparationContext context = Context();
        PreparationResult result = PrepareSendFiles(context);
        EXPECT_EQ(view_.Texts(Kind::Question),
                  std::vector<std::string>{"오류를 무시하고 계속 송신하시겠습니까?"});
        // The (010)/(013) pair is one faulty file: 2 of 3 files.
        EXPECT_EQ(view_.Texts(Kind::Notice).front(), "총건수 3건중 2건의 오류가 발생하였습니다.");
        if (goOn) {
            ASSERT_TRUE(result.ok);
            EXPECT_EQ(result.sendFiles, 1);
            // When the user goes on, only GOOD.TXT ends up in the merged file.
            EXPECT_EQ(ReadBytes(Out() / "SENDFILE.TMP"), Head("N", 1) + "g");
        } else {
            EXPECT_EQ(result.sendResult, send_result::kHeaderCheckFailed);
            EXPECT_EQ(view_.Texts(Kind::Progress).back(),
                      "송신파일 헤더정보 검사 오류로 종료합니다.(004)");
        }
    }
}

// Writes the compressed body as doc.gz, runs the crunch routine with mode -1 on it, and reads the
// result from "doc".
std::string Unzip(const std::filesystem::path& folder, const std::string& body) {
    WriteBytes(folder / "doc.gz", body);
    EXPECT_NE(crunch::RunZipUnzip(-1, (folder / "doc.gz").c_str()), -1);
    return ReadBytes(folder / "doc");
}

TEST_F(PreparationTest, ThreeDocumentsCompressedToThreeHeadersOfFormC) {
    // A short text body, a 5000-byte body and a one-byte body, spread over three documents in two
    // files.
    const std::string bodies[] = {"first document\r\n", std::string(5000, 'x'), "3"};
    WriteBytes(send_ / "A.TXT", Head("N", bodies[0].size()) + bodies[0] +
                                    Head("B", bodies[1].size(), "BIN01") + bodies[1]);
    WriteBytes(send_ / "B.TXT", Head("N", 1, "AP200") + bodies[2]);
    user_.compressCheck = true;
    PreparationContext context = Context();
    ASSERT_TRUE(PrepareSendFiles(context).ok) << ::testing::PrintToString(view_.AllTexts());

    std::string merged = ReadBytes(Out() / "SENDFILE.TMP");
    const std::string docs[] = {"AP300", "BIN01", "AP200"};
    std::size_t pos = 0;
    // Walks the merged file header by header. The form must be "C", offset 12 must hold the
    // original length, and offset 22 the compressed length. The rest of the line keeps the sender,
    // the document name padded to 6, and the receivers. The next header starts right after the
    // compressed bytes.
    for (int i = 0; i < 3; ++i) {
        std::size_t end = merged.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = merged.substr(pos, end + 2 - pos);
        EXPECT_EQ(line.substr(0, 12), "<<NEHEAD>>1C");
        EXPECT_EQ(std::stoull(line.substr(12, 10)), bodies[i].size());
        std::uint64_t zipped = std::stoull(line.substr(22, 10));
        EXPECT_EQ(line.substr(32), "kb01234   " + (docs[i] + " ") + "001BANK001   \r\n");
        EXPECT_EQ(Unzip(root_, merged.substr(end + 2, zipped)), bodies[i]);
        pos = end + 2 + zipped;
    }
    // Nothing may follow the last document, and both temporary compression files must be gone.
    EXPECT_EQ(pos, merged.size());
    EXPECT_FALSE(std::filesystem::exists(Out() / "SENDFILE.TAR"));
    EXPECT_FALSE(std::filesystem::exists(Out() / "SEND.TMZ"));
}

TEST_F(PreparationTest, CompressionFailures) {
    struct Case {
        std::string merged;
        ZipFunction zip;
        std::string notice;
    };
    // The cases are: a "<<SMHEAD>>" header whose line does not fit its stated size of 12; a length
    // of 50 with only 5 body bytes; a zip routine that returns -1; and a zip routine that returns
    // 1 but writes no output.
    const Case cases[] = {
        {"<<SMHEAD>>1N0000000012 rest\r\n", &CrunchZip,
         "송신문서의 File Size(12)가 틀려 압축하는데 오류가 발생하였습니다.[cp]"},
        {Head("N", 50) + "short", &CrunchZip, "송신 압축파일 생성오류![RW]"},
        {Head("N", 1) + "x", [](int, int, const char*) { return -1; },
         "송신문서를 압축할수 없습니다.(ZipUnzip error)[cp]"},
        {Head("N", 1) + "x", [](int, int, const char*) { return 1; },
         "압축된 임시 송신문서(SEND.TMZ)가 size가 0입니다.[cp]"},
    };
    for (const Case& c : cases) {
        view_.events.clear();
        std::filesystem::create_directories(Out());
        WriteBytes(Out() / "SENDFILE.TMP", c.merged);
        PreparationContext context = Context();
        context.zip = c.zip;
        EXPECT_FALSE(CompressSendFile(context).ok);
        EXPECT_EQ(view_.Texts(Kind::Notice), std::vector<std::string>{c.notice});
        // On every failure the merged file must stay as it was written.
        EXPECT_EQ(ReadBytes(Out() / "SENDFILE.TMP"), c.merged);
    }
}

TEST(SendFolderTest, OutFolder) {
    // OUT is placed beside the send folder, in its parent. A trailing separator is ignored and a
    // backslash path is split too. A name with no parent ("send") or a folder at the root
    // ("/send") gets OUT inside it.
    EXPECT_EQ(OutFolderFor("/data/apt/send"), std::filesystem::path("/data/apt/OUT"));
    EXPECT_EQ(OutFolderFor("/data/apt/send/"), std::filesystem::path("/data/apt/OUT"));
    EXPECT_EQ(OutFolderFor("C:\\Keel\\Send"), std::filesystem::path("C:\\Keel/OUT"));
    EXPECT_EQ(OutFolderFor("send"), std::filesystem::path("send/OUT"));
    EXPECT_EQ(OutFolderFor("/send"), std::filesystem::path("/send/OUT"));
}

}  // namespace
}  // namespace keelbox::envelope::testing
