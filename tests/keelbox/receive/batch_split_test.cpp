#include <gtest/gtest.h>

#include "tests/keelbox/receive/receive_fixture.h"

namespace keelbox::testing {
namespace {

using SplitTest = ReceiveTest;

struct AppendCase {
    bool appendCheck;
    std::string ap200;
};

class AppendTest : public ReceiveTest, public ::testing::WithParamInterface<AppendCase> {};

// Two documents of one name: appended one after the other, or the second one replaces the
// first; a document of another name stands alone either way.
TEST_P(AppendTest, DocumentsOfOneNameAppendOrReplace) {
    user_.appendCheck = GetParam().appendCheck;
    WriteBatch(PlainDoc("AP200", "first\r\n") + PlainDoc("AP200", "second\r\n") +
               PlainDoc("AP400", "third\r\n"));
    EXPECT_EQ(Split(), 3);
    EXPECT_EQ(Recv("AP200"), GetParam().ap200);
    EXPECT_EQ(Recv("AP400"), "third\r\n");
    EXPECT_FALSE(InRecv("EDIBATCH"));
    EXPECT_FALSE(InRecv("batchedi"));
    EXPECT_TRUE(Notices().empty());
    EXPECT_FALSE(flags_.noticeReceived || flags_.upgradeReceived);
}

INSTANTIATE_TEST_SUITE_P(AppendCheck, AppendTest,
                         ::testing::Values(AppendCase{true, "first\r\nsecond\r\n"},
                                           AppendCase{false, "second\r\n"}));

TEST_F(SplitTest, AppendGoesOntoAnExistingFileOfAnotherCase) {
    user_.appendCheck = true;
    WriteBytes(recv_ / "ap200", "old;");
    WriteBatch(PlainDoc("AP200", "new"));
    EXPECT_EQ(Split(), 1);
    EXPECT_EQ(Recv("ap200"), "old;new");
    EXPECT_FALSE(InRecv("AP200"));
}

// A batch that cannot be read is kept whole, out of the way of the next receive, with the
// documents found before the fault.
TEST_F(SplitTest, BrokenSecondHeaderPutsTheBatchAsideAndKeepsTheFirstDocument) {
    std::string batch = PlainDoc("AP200", "first") + "<<NEHXAD>>1N0000000003" + "abc";
    WriteBatch(batch);
    EXPECT_EQ(Split(), split_result::kFormatError);
    EXPECT_EQ(Recv("AP200"), "first");
    EXPECT_FALSE(InRecv("EDIBATCH"));
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(recv_ / kUnreadableFolder))
        aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].filename().string().rfind("EDIBATCH-", 0), 0u);
    EXPECT_EQ(ReadBytes(aside[0]), batch);
    const std::vector<std::string> said = Notices();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "헤더정보오류[RP] [<<NEHXAD>>][1]");
    EXPECT_NE(said[1].find("읽을 수 없는 수신 자료를"), std::string::npos);
}

TEST_F(SplitTest, TagIsMatchedWithoutRegardToCaseAndTheBatchNameToo) {
    std::string head = BatchHead("BANK001", "AP400", 'n', 2);
    head.replace(0, 10, "<<nehead>>");
    WriteBatch(head + "ok", "edibatch");
    EXPECT_EQ(Split(), 1);
    EXPECT_EQ(Recv("AP400"), "ok");
    EXPECT_FALSE(InRecv("edibatch"));
}

TEST_F(SplitTest, AFullDiskKeepsTheBatchAndSaysSo) {
    // The working file lands on a device that is always full, as a full disk would be.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    WriteBatch(PlainDoc("AP400", "rows\r\n"));
    std::filesystem::create_symlink("/dev/full", recv_ / "batchedi");
    EXPECT_LT(Split(), 1);
    const std::vector<std::string> said = Notices();
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.back().find("디스크에 빈 공간이 없어"), std::string::npos) << said.back();
    EXPECT_TRUE(InRecv("EDIBATCH"));  // kept for the next run
}

// A full disk in the middle of a batch: what the split appended is taken back, so that the
// next split, with room again, stores each document once.
TEST_F(SplitTest, AFullDiskHalfWayTakesBackWhatWasAppended) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    user_.appendCheck = true;
    WriteBytes(recv_ / "AP200", "old;");
    const std::string batch = PlainDoc("AP200", "a") + PlainDoc("AP400", "b");
    WriteBatch(batch);
    std::filesystem::create_symlink("/dev/full", recv_ / "AP400");
    EXPECT_EQ(Split(), split_result::kNothingOrCopyFailed);
    EXPECT_EQ(Recv("AP200"), "old;");
    EXPECT_EQ(Recv("EDIBATCH"), batch);
    EXPECT_FALSE(InRecv("batchedi"));

    std::filesystem::remove(recv_ / "AP400");
    EXPECT_EQ(Split(), 2);
    EXPECT_EQ(Recv("AP200"), "old;a");
    EXPECT_EQ(Recv("AP400"), "b");
}

TEST_F(SplitTest, MissingOrEmptyBatch) {
    EXPECT_EQ(Split(), split_result::kNoBatch);
    WriteBatch("");
    EXPECT_EQ(Split(), split_result::kNoBatch);
    EXPECT_EQ(Notices(), (std::vector<std::string>{"수신파일(edibatch) Size가 0입니다.",
                                                   "수신파일(edibatch) Size가 0입니다."}));
}

// A body longer than what the batch still holds, or a length that is no number: nothing is
// copied and the batch stays.
TEST_F(SplitTest, BodyLengthBeyondTheBatchIsAFormatError) {
    for (std::string length : {"0000000009", "00000000x4", "          "}) {
        std::string head = BatchHead("BANK001", "AP200", 'N', 0);
        head.replace(12, 10, length);
        WriteBatch(PlainDoc("AP400", "one") + head + "12345678");
        view_.events.clear();
        EXPECT_EQ(Split(), split_result::kFormatError) << length;
        EXPECT_EQ(FaultNotices(),
                  std::vector<std::string>{"헤더정보 File size오류[RP] [BANK001][2]"});
        EXPECT_FALSE(InRecv("AP200"));
        EXPECT_FALSE(InRecv("batchedi"));
        EXPECT_TRUE(PutAside());
    }
}

// Names that are not plain file names never become paths, in the receive folder or the result
// folder; the documents before them stay stored.
TEST_F(SplitTest, DocumentNamesThatAreNoPlainFileNamesAreRefused) {
    for (std::string sender : {"BANK001", "UPGRADE"}) {
        for (std::string name : {"../x", "a/b", "..", "a\\b", "c:x", "a\tb", ""}) {
            std::filesystem::remove_all(recv_);
            std::filesystem::create_directories(recv_);
            view_.events.clear();
            WriteBatch(PlainDoc("AP200", "kept") + PlainDoc(name, "evil", sender));
            EXPECT_EQ(Split(), split_result::kFormatError) << sender << " " << name;
            EXPECT_EQ(FaultNotices(),
                      std::vector<std::string>{"헤더정보오류[RP] [" + name + "][2]"});
            EXPECT_EQ(Recv("AP200"), "kept");
            EXPECT_FALSE(std::filesystem::exists(root_ / "x"));
            EXPECT_FALSE(std::filesystem::exists(root_ / "x.UP"));
            EXPECT_FALSE(std::filesystem::exists(recv_ / "a"));
            EXPECT_TRUE(PutAside());
        }
    }
}

TEST_F(SplitTest, KoreanDocumentNameBecomesAFileOfThatName) {
    std::string name = Cp("자료");
    WriteBatch(PlainDoc(name, "body"));
    EXPECT_EQ(Split(), 1);
    EXPECT_EQ(ReadBytes(recv_ / std::filesystem::path(u8"자료")), "body");
}

// A header may name up to 999 receivers: far longer than 1 023 bytes, it is still read whole
// and the body starts after it.
TEST_F(SplitTest, LongReceiverListStaysInTheHeader) {
    std::string head = BatchHead("BANK001", "AP400", 'N', 5);
    std::string receivers = "200";
    for (int i = 0; i < 200; ++i)
        receivers += "kb01234   ";
    head.replace(48, 13, receivers);
    WriteBatch(head + "HELLO");
    EXPECT_EQ(Split(), 1);
    EXPECT_EQ(Recv("AP400"), "HELLO");
}

struct ServiceCase {
    std::string document;
    std::string file;
    bool notice;
    bool registryUpdate;
};

class ServiceTest : public ReceiveTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceTest, ServiceDocumentsGoToTheResultFolder) {
    const ServiceCase& c = GetParam();
    WriteBytes(result_ / c.file, "an older file that is replaced");
    WriteBatch(PlainDoc(c.document, "service body", "upgrade"));
    EXPECT_EQ(Split(), 1);
    EXPECT_EQ(Result(c.file), "service body");
    EXPECT_FALSE(InRecv(c.document));
    EXPECT_EQ(flags_.noticeReceived, c.notice);
    EXPECT_EQ(flags_.upgradeReceived, !c.notice);
    EXPECT_EQ(flags_.registryUpdateReceived, c.registryUpdate);
    std::string status = (c.notice ? "공지사항 수신: " : "업수신: ") + (result_ / c.file).string();
    EXPECT_EQ(view_.Texts(Kind::Progress), std::vector<std::string>{status});
}

INSTANTIATE_TEST_SUITE_P(Documents, ServiceTest,
                         ::testing::Values(ServiceCase{"INFOR", "notice.inf", true, false},
                                           ServiceCase{"infor", "notice.inf", true, false},
                                           ServiceCase{"UP001", "EDIUP.EXE", false, false},
                                           ServiceCase{"UP002", "EDIUP.BAT", false, false},
                                           ServiceCase{"UP003", "EDIUP.DAT", false, false},
                                           ServiceCase{"UP004", "EDIUP.DLL", false, false},
                                           ServiceCase{"UP005", "UPREG.DAT", false, false},
                                           ServiceCase{"UP999", "UPAUTO.BAT", false, true},
                                           ServiceCase{"UP123", "UP123.UP", false, false}));

TEST_F(SplitTest, TargetThatCannotBeCreatedClearsTheFlags) {
    std::filesystem::create_directories(result_ / "notice.inf");  // a folder stands in the way
    WriteBatch(PlainDoc("UP001", "exe", "UPGRADE") + PlainDoc("INFOR", "news", "UPGRADE"));
    EXPECT_EQ(Split(), split_result::kFormatError);
    EXPECT_EQ(FaultNotices().back(), "수신문서를 처리를위한 임시파일을 open할 수 없습니다.[RP]");
    EXPECT_FALSE(flags_.noticeReceived);
    EXPECT_FALSE(flags_.upgradeReceived);
    EXPECT_TRUE(PutAside());
}

// A document that cannot be stored is a failure of the split, not a count.
TEST_F(SplitTest, DocumentThatCannotBeStoredFailsTheSplit) {
    std::filesystem::create_directories(recv_ / "AP400");
    for (bool append : {false, true}) {
        user_.appendCheck = append;
        WriteBatch(PlainDoc("AP200", "a") + PlainDoc("AP400", "b"));
        view_.events.clear();
        EXPECT_EQ(Split(), split_result::kNothingOrCopyFailed);
        EXPECT_EQ(Notices(), std::vector<std::string>{append ? "File create error 1 [AppendProc]"
                                                             : "File create Error 2 [AppendProc]"});
        EXPECT_TRUE(InRecv("EDIBATCH"));
        EXPECT_FALSE(InRecv("batchedi"));
        EXPECT_FALSE(InRecv("AP200"));  // taken back: the batch is split again next time
    }
}

TEST_F(SplitTest, CompressedDocumentsAreUnpacked) {
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "line " + std::to_string(i) + "\r\n";
    WriteBatch(PackedDoc("BANK001", "AP400", body) + PlainDoc("AP200", "plain") +
               PackedDoc("UPGRADE", "INFOR", "notice text"));
    EXPECT_EQ(Split(), 3);
    EXPECT_EQ(Recv("AP400"), body);
    EXPECT_EQ(Recv("AP200"), "plain");
    EXPECT_EQ(Result("notice.inf"), "notice text");
    EXPECT_TRUE(flags_.noticeReceived);
    EXPECT_FALSE(InRecv("batchedi.gz"));
    EXPECT_FALSE(std::filesystem::exists(result_ / "notice.inf.gz"));
    EXPECT_FALSE(InRecv("EDIBATCH"));
}

TEST_F(SplitTest, UnpackedSizeOtherThanTheHeaderSaysIsAFormatError) {
    WriteBatch(PackedDoc("BANK001", "AP400", "twelve bytes", 13));
    EXPECT_EQ(Split(), split_result::kFormatError);
    EXPECT_EQ(FaultNotices(),
              std::vector<std::string>{"수신문서를 압축 해제후 파일size가 틀립니다.[RP]"});
    EXPECT_FALSE(InRecv("AP400"));
    EXPECT_TRUE(PutAside());
}

// A body marked compressed that is no gzip data leaves nothing to store: the split fails
// instead of counting a document that was lost.
TEST_F(SplitTest, CompressedBodyThatDoesNotUnpackIsAFormatError) {
    WriteBatch(BatchHead("BANK001", "AP400", 'C', 4, 4) + "junk");
    EXPECT_EQ(Split(), split_result::kFormatError);
    EXPECT_EQ(FaultNotices(),
              std::vector<std::string>{"수신문서를 압축 해제후 파일size가 틀립니다.[RP]"});
    EXPECT_FALSE(InRecv("AP400"));
}

TEST(BatchHeaderTest, FieldsOfAHeaderLine) {
    BatchHeader h = ParseBatchHeader(BatchHead("UPGRADE", "UP9", 'c', 1234, 56));
    EXPECT_TRUE(h.compressed);
    EXPECT_EQ(h.plainLength, 1234u);
    EXPECT_EQ(h.packedLength, 56u);
    EXPECT_EQ(h.LengthToCopy(), 56u);
    EXPECT_EQ(h.sender, "UPGRADE");
    EXPECT_EQ(h.documentName, "UP9");
    EXPECT_TRUE(h.IsService());
    // A short line ends its fields at the line end.
    BatchHeader shortLine = ParseBatchHeader("<<NEHEAD>>1N0000000001          BANK001   AP2\r\n");
    EXPECT_EQ(shortLine.documentName, "AP2");
    EXPECT_FALSE(shortLine.compressed);
    EXPECT_EQ(shortLine.LengthToCopy(), 1u);
}

}  // namespace
}  // namespace keelbox::testing
