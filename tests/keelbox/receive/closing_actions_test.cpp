/*
 * Tests what runs when the receive window closes after a split: offering a received notice,
 * applying a received registry update before starting the update program, leaving the upgrade
 * marker and message, picking the marker folder, and really running a program and waiting for it.
 * The fixture builds a ClosingContext whose notice and program callbacks only record their
 * arguments, so each test checks what would have been shown or run. The flags set by Split() are
 * what RunClosingActions reads.
 */
#include "keelbox/receive/closing_actions.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process/process.h"
#include "platform/text/cp949.h"
#include "tests/keelbox/receive/receive_fixture.h"

namespace keelbox::testing {
namespace {

class ClosingTest : public ReceiveTest {
protected:
    void SetUp() override {
        ReceiveTest::SetUp();
        // Each test uses the default registry store, with what earlier runs left under "Software"
        // deleted first.
        store_ = platform::registry::Store::OpenDefault();
        ASSERT_TRUE(store_);
        (void)store_->DeleteKey("Software");
        std::filesystem::create_directories(root_ / "drive");
    }
    ClosingContext Context() {
        // The root name "Riv" must match the one the registry update writes under, or the check in
        // runProgram would never find PORT.
        ClosingContext context{view_, *store_, "Riv", result_, flags_, {}};
        context.showNotice = [this](const std::filesystem::path& file) { shown_.push_back(file); };
        // The "+" or "-" suffix records whether COMM/PORT already existed when the program was
        // started, which proves the update ran first.
        context.runProgram = [this](const std::filesystem::path& program) {
            auto key = store_->OpenKey(SectionPath("Riv", "COMM"), false);
            // The program runs only after the registry has been updated.
            ran_.push_back(program.filename().string() +
                           (key && key->HasValue("PORT") ? "+" : "-"));
        };
        // The marker is kept inside the scratch folder, so no test writes it anywhere else.
        context.markerFolder = root_ / "drive";
        return context;
    }
    // A fresh context is built on each call, but flags_, shown_ and ran_ carry over between calls.
    void Close() {
        ClosingContext context = Context();
        RunClosingActions(context);
    }

    std::unique_ptr<platform::registry::Store> store_;
    std::vector<std::filesystem::path> shown_;
    std::vector<std::string> ran_;
};

TEST_F(ClosingTest, NoticeIsOfferedAndShownOnYes) {
    WriteBatch(PlainDoc("INFOR", "news", "UPGRADE"));
    ASSERT_EQ(Split(), 1);
    // The scripted answer to the question about showing the notice.
    view_.yesNoAnswers = {true};
    Close();
    EXPECT_EQ(view_.Texts(Kind::Question), std::vector<std::string>{"공지사항을 보시겠습니까?"});
    EXPECT_EQ(shown_, std::vector<std::filesystem::path>{result_ / "notice.inf"});
    EXPECT_TRUE(view_.Texts(Kind::MessageBox).empty());  // a notice is no upgrade

    view_.events.clear();
    // On "no" the notice is not shown again, so shown_ keeps its single entry.
    view_.yesNoAnswers = {false};
    Close();
    EXPECT_EQ(shown_.size(), 1u);
}

// "UP005" brings the registry changes, "UP999" asks for them to be applied when the window
// closes; then "UPAUTO.exe" of the result folder runs.
TEST_F(ClosingTest, RegistryUpdateIsAppliedThenTheProgramRuns) {
    WriteBatch(PlainDoc("UP005", "S COMM/PORT=COM3\r\n", "UPGRADE") +
               PlainDoc("UP999", "@echo off\r\n", "UPGRADE"));
    ASSERT_EQ(Split(), 2);
    ASSERT_TRUE(flags_.registryUpdateReceived);
    // The program is stored as "upauto.EXE", yet it is found and run. The recorded name keeps the
    // case it has on disk.
    WriteBytes(result_ / "upauto.EXE", "program");
    Close();
    auto key = store_->OpenKey(SectionPath("Riv", "COMM"), false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadText("PORT"), "COM3");
    EXPECT_FALSE(std::filesystem::exists(result_ / "UPREG.DAT"));
    EXPECT_EQ(ran_, std::vector<std::string>{"upauto.EXE+"});
    EXPECT_EQ(view_.Texts(Kind::MessageBox),
              std::vector<std::string>{"레지스트리값 변경 성공 [1개]\n"});
    // Both documents also set the upgrade flag, yet a registry update leaves no upgrade marker.
    EXPECT_FALSE(std::filesystem::exists(root_ / "drive" / "keelbox.up"));
}

TEST_F(ClosingTest, UpgradeFilesLeaveTheMarkerAndTheMessage) {
    WriteBatch(PlainDoc("UP001", "exe", "UPGRADE"));
    ASSERT_EQ(Split(), 1);
    Close();
    EXPECT_TRUE(std::filesystem::exists(root_ / "drive" / "keelbox.up"));
    EXPECT_EQ(view_.Texts(Kind::MessageBox),
              std::vector<std::string>{
                  "업그레이드 파일이 수신되었습니다.\nHarborex에서 업그레이드를 실행하십시요"});
    // Without a registry update no program is started.
    EXPECT_TRUE(ran_.empty());
}

TEST_F(ClosingTest, NoMessageWhenTheMarkerCannotBeMade) {
    // The flag is set directly, without a split. The marker folder does not exist, and because the
    // marker cannot be made, no message is shown.
    flags_.upgradeReceived = true;
    ClosingContext context = Context();
    context.markerFolder = root_ / "no such folder";
    RunClosingActions(context);
    EXPECT_TRUE(view_.events.empty());
}

// The marker goes to the program's own folders, never to the root of the file system.
TEST_F(ClosingTest, MarkerFolderIsTheBaseFolderOrElseTheProgramFolder) {
    namespace fs = std::filesystem;
    const fs::path base = root_ / fs::u8path("관리사무소");
    fs::create_directories(base);
    // The Script folder is given in CP949, as a caller of the library passes it. Its parent is the
    // folder that should come back.
    const std::string scriptDir = platform::text::ToCp949((base / "Script").string());
    const fs::path missing = root_ / "gone" / "Script";
    const fs::path program = root_ / "program";
    ::unsetenv("WARDBANK_PROGRAM_FOLDER");
    EXPECT_EQ(UpgradeMarkerFolder(scriptDir), base);
    EXPECT_EQ(UpgradeMarkerFolder(""), fs::path(platform::process::OwnExecutable()).parent_path());
    ::setenv("WARDBANK_PROGRAM_FOLDER", program.c_str(), 1);
    // A Script folder that does not exist falls back to the folder named by the environment
    // variable. An existing one wins over it.
    EXPECT_EQ(UpgradeMarkerFolder(missing.string()), program);
    EXPECT_EQ(UpgradeMarkerFolder(""), program);
    EXPECT_EQ(UpgradeMarkerFolder(scriptDir), base);
    ::unsetenv("WARDBANK_PROGRAM_FOLDER");
}

TEST_F(ClosingTest, NothingReceivedDoesNothing) {
    Close();
    EXPECT_TRUE(view_.events.empty());
    EXPECT_TRUE(ran_.empty());
}

// The real runner: a program file that was received (so not marked executable) still runs,
// and the call returns only when it has ended.
TEST_F(ClosingTest, InterpreterRunsTheProgramAndWaits) {
    // WriteBytes sets no execute bit, so only running the file through an interpreter can produce
    // "done". It must exist as soon as the call returns.
    std::filesystem::path program = result_ / "UPAUTO.exe";
    std::filesystem::path done = root_ / "done";
    WriteBytes(program, "echo ran > '" + done.string() + "'\n");
    RunThroughInterpreter(program);
    EXPECT_EQ(ReadBytes(done), "ran\n");
}

}  // namespace
}  // namespace keelbox::testing
