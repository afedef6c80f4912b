// A whole run of the applier without its window: where each downloaded file goes, the
// update date, the restart, the messages of every end, and the clean-up.

#include "upgrade/apply/applier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "scratch.h"
#include "zip_writer.h"

namespace {

using namespace patchapply;
namespace fs = std::filesystem;

// A view that keeps every call in order, so tests can inspect the progress values, status lines
// and messages the applier produced.
class RecordingView : public ApplierView {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
    void SetStatus(const std::string& text) override { status.push_back(text); }
    void Message(const std::string& text) override { messages.push_back(text); }
    std::vector<int> progress;
    std::vector<std::string> status;
    std::vector<std::string> messages;
};

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ApplierTest : public ::testing::Test {
protected:
    // Fresh folder per test: program with its Upgrade, Script and Data subfolders, and a separate
    // libs folder. The registry is in memory.
    void SetUp() override {
        folder = wbtest::FreshFolder(wbtest::TestName());
        program = folder / "program";
        libraries = folder / "libs";
        for (const fs::path& p :
             {program / "Upgrade", program / "Script", program / "Data", libraries})
            fs::create_directories(p);
        registry = platform::registry::Store::OpenInMemory();
        // Setup.exe's Dir ends with a separator and libkeelbox.so's does not; both forms must
        // resolve to the right folder.
        Register("Setup.exe", program.string() + "/");
        Register("libkeelbox.so", libraries.string());  // without a trailing separator
        setup.programFolder = program;
        setup.productCode = "NB";
        setup.program = "wardbank";
        setup.registry = registry.get();
        // A fixed date, so the stored UpdateDt can be compared.
        setup.today = [] { return std::string("20260314"); };
        // Records the started name, notes whether Upgrade still held files at that moment, and
        // returns startSucceeds so a test can make the start fail.
        setup.startProgram = [this](const std::string& name) {
            started.push_back(name);
            downloadsLeftAtStart = !fs::is_empty(program / "Upgrade");
            return startSucceeds;
        };
    }

    void Register(const std::string& name, const std::string& dir) {
        auto key = registry->OpenKey("Software\\PATCHDESK\\NB\\" + name, true);
        ASSERT_TRUE(key && key->WriteText("Dir", dir) && key->WriteText("Ver", "1.0"));
    }

    // Places a file where the downloader leaves it, in program/Upgrade.
    void Download(const std::string& name, const std::string& bytes) {
        std::ofstream(program / "Upgrade" / name, std::ios::binary) << bytes;
    }

    // Order matters: the registered files are read into setup first, then the applier runs, then
    // the leftover downloads are removed.
    void Run() {
        setup.registered = *ReadRegisteredFiles(*registry, "NB");
        RunApplier(setup, view);
        CleanUpDownloads(program);
    }

    // UpdateDt under the product key; empty when the applier never wrote it.
    std::optional<std::string> UpdateDate() {
        return registry->OpenKey("Software\\PATCHDESK\\NB", false)->ReadText("UpdateDt");
    }

    fs::path folder, program, libraries;
    std::unique_ptr<platform::registry::Store> registry;
    ApplierSetup setup;
    RecordingView view;
    std::vector<std::string> started;
    bool downloadsLeftAtStart = true;
    bool startSucceeds = true;
};

TEST_F(ApplierTest, FilesGoWhereTheirRulesSayAndTheProgramStartsAgain) {
    Download("Readme.txt", "text");
    Download("Dial.scp", "script");
    Download("Bank.db", "data");
    Download("pack.tar.gz", "archive");
    // The upper-case download replaces the registered lower-case file and is not placed beside it.
    Download("LIBKEELBOX.SO", "library");  // registered as libkeelbox.so, installed as such
    std::ofstream(libraries / "libkeelbox.so") << "old library";
    // These permission bits must survive the replacement.
    fs::permissions(libraries / "libkeelbox.so", fs::perms(0755));
    Download("Upgrade.ini", "LIST");
    Download("UPGRADE.SIG", "signed list");
    // SETUP.EXE is a zip. Its entries are unpacked, and the archive itself is not copied.
    ASSERT_TRUE(wbtest::WriteZip(program / "Upgrade" / "SETUP.EXE",
                                 {{"Tool.exe", "tool"}, {"Login.scr", "login"}}));
    Run();
    // Placement as checked below: .txt goes to the program root, .scp to Script, .db and .tar.gz
    // to Data, and the library to its registered Dir. From the archive, Tool.exe goes to the root
    // and Login.scr to Script.
    EXPECT_EQ(Read(program / "Readme.txt"), "text");
    EXPECT_EQ(Read(program / "Script" / "Dial.scp"), "script");
    EXPECT_EQ(Read(program / "Data" / "Bank.db"), "data");
    EXPECT_EQ(Read(program / "Data" / "pack.tar.gz"), "archive");
    EXPECT_EQ(Read(libraries / "libkeelbox.so"), "library");
    EXPECT_FALSE(fs::exists(libraries / "LIBKEELBOX.SO"));
    EXPECT_EQ(fs::status(libraries / "libkeelbox.so").permissions(), fs::perms(0755));
    EXPECT_EQ(Read(program / "Tool.exe"), "tool");
    EXPECT_EQ(Read(program / "Script" / "Login.scr"), "login");
    EXPECT_FALSE(fs::exists(program / "SETUP.EXE"));
    EXPECT_FALSE(fs::exists(program / "Upgrade.ini"));
    EXPECT_FALSE(fs::exists(program / "Data" / "Upgrade.ini"));
    EXPECT_FALSE(fs::exists(program / "UPGRADE.SIG"));  // checked by the client, not installed
    EXPECT_EQ(UpdateDate(), "20260314");
    EXPECT_EQ(started, std::vector<std::string>{"wardbank"});
    EXPECT_FALSE(downloadsLeftAtStart);  // emptied before the program came back
    // On success the completion notice is the only message.
    EXPECT_EQ(view.messages, std::vector<std::string>{"업그레이드를 완료 하였습니다."});
    EXPECT_EQ(view.progress.front(), 15);
    EXPECT_EQ(view.progress.back(), 100);
    // Six files were handled (Upgrade.ini and UPGRADE.SIG are not counted).
    EXPECT_NE(std::find(view.progress.begin(), view.progress.end(), 20), view.progress.end());
    EXPECT_EQ(std::find(view.progress.begin(), view.progress.end(), 21), view.progress.end());
    // Every download is gone; the folder Upgrade stays, empty.
    EXPECT_TRUE(fs::is_directory(program / "Upgrade"));
    EXPECT_TRUE(fs::is_empty(program / "Upgrade"));
}

// The office's database is its own: a server that sends it (or its journal), under any
// spelling, changes nothing of it; the rest of the upgrade goes on.
// Only the registered files are reported at the next login; a new one the registry did not
// know would be offered again at every start.
TEST_F(ApplierTest, ANewFileIsRegisteredWithTheVersionItCameWith) {
    // The list in the program folder gives upgrade.pub version 2, in the same 45-byte line layout
    // the client writes.
    std::ofstream(program / "Upgrade.ini", std::ios::binary)
        << "upgrade.pub                   2            \r\n"
           "libkeelbox.so                 1.3.2.7      \r\n";
    Download("upgrade.pub", "next key");
    Download("libkeelbox.so", "library");
    Run();
    auto added = registry->OpenKey("Software\\PATCHDESK\\NB\\upgrade.pub", false);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->ReadText("Ver"), "2");
    // The new file lands in the program folder, and its Dir is recorded with a trailing separator.
    EXPECT_EQ(added->ReadText("Dir"), (program / "").string());
    EXPECT_EQ(Read(program / "upgrade.pub"), "next key");
    // A registered file keeps its entry: the program registers its own versions at the start.
    EXPECT_EQ(registry->OpenKey("Software\\PATCHDESK\\NB\\libkeelbox.so", false)->ReadText("Ver"),
              "1.0");
}

TEST_F(ApplierTest, TheLiveDatabaseIsNeverReplaced) {
    // The first 16 bytes are the SQLite header text plus its terminating NUL, followed by office
    // data.
    const std::string live = std::string("SQLite format 3", 16) + "office tables";
    std::ofstream(program / "Data" / "Wardbank.db", std::ios::binary) << live;
    Download("WARDBANK.DB", "empty tables");
    Download("Wardbank.db-journal", "journal");
    Download("Readme.txt", "text");
    Run();
    // The live file keeps its bytes, no upper-case copy or journal appears in Data, and the
    // unrelated Readme.txt is still installed.
    EXPECT_EQ(Read(program / "Data" / "Wardbank.db"), live);
    EXPECT_FALSE(fs::exists(program / "Data" / "WARDBANK.DB"));
    EXPECT_FALSE(fs::exists(program / "Data" / "Wardbank.db-journal"));
    EXPECT_EQ(Read(program / "Readme.txt"), "text");
    // Each refused file produces one status line, so the database and its journal make two.
    EXPECT_EQ(std::count_if(view.status.begin(), view.status.end(),
                            [](const std::string& s) {
                                return s.find("사무소의 자료 파일이므로") != std::string::npos;
                            }),
              2);
}

TEST_F(ApplierTest, EndsWithoutChangesWhenNothingWasDownloaded) {
    // An empty list with no other download ends the run: one message, no update date, no restart,
    // and the list itself is still removed.
    Download("UPGRADE.INI", "");
    Run();
    EXPECT_EQ(view.messages, std::vector<std::string>{"업그레이드 정보가 없습니다."});
    EXPECT_EQ(view.status.back(), "버전업된 파일이 존재 하지 않습니다.");
    EXPECT_FALSE(UpdateDate());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(fs::is_empty(program / "Upgrade"));
}

// The archive is checked before anything is copied, so the bad entry also stops A.txt. The single
// message names the entry.
TEST_F(ApplierTest, ArchiveWithAPathEntryStopsTheRunBeforeAnyCopy) {
    Download("A.txt", "would have been copied");
    ASSERT_TRUE(wbtest::WriteZip(program / "Upgrade" / "SETUP.EXE",
                                 {{"Tool.exe", "tool"}, {"../escape.txt", "x"}}));
    Run();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].find("../escape.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(program / "A.txt"));
    EXPECT_FALSE(fs::exists(program / "Tool.exe"));
    EXPECT_FALSE(fs::exists(folder / "escape.txt"));
    EXPECT_FALSE(fs::exists(program / "Upgrade" / ".." / "escape.txt"));
    EXPECT_FALSE(UpdateDate());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(fs::is_empty(program / "Upgrade"));
}

TEST_F(ApplierTest, FailuresAfterTheCopies) {
    // A registered folder that is not there: its path is shown and the run goes on.
    Register("Note.txt", (folder / "gone").string());
    Download("note.TXT", "x");
    // With the start failing, the messages come in order: the missing folder's path, completion,
    // then the start error. The date is still written because it precedes the start.
    startSucceeds = false;
    Run();
    EXPECT_EQ(view.messages, (std::vector<std::string>{
                                 (folder / "gone").string(), "업그레이드를 완료 하였습니다.",
                                 "실행파일 패스 오류로 응용프로그램을 실행시킬수가 없습니다."}));
    EXPECT_EQ(UpdateDate(), "20260314");
}

TEST_F(ApplierTest, UpdateDateThatCannotBeWrittenStopsBeforeTheStart) {
    Download("a.txt", "x");
    setup.registered = *ReadRegisteredFiles(*registry, "NB");
    // Without a registry the date cannot be written. The registry error is the last message, and
    // the program is not started.
    setup.registry = nullptr;
    RunApplier(setup, view);
    EXPECT_EQ(view.messages.back(), "레지스트리 업데이트중 오류가 발생하였습니다.");
    EXPECT_TRUE(started.empty());
}

TEST_F(ApplierTest, RegistryEntriesMustAllBeReadable) {
    // NB has the entries from SetUp, while NC has none and fails. A key with Dir but no Ver makes
    // the whole NB read fail.
    EXPECT_TRUE(ReadRegisteredFiles(*registry, "NB"));
    EXPECT_FALSE(ReadRegisteredFiles(*registry, "NC"));
    ASSERT_TRUE(registry->OpenKey("Software\\PATCHDESK\\NB\\broken", true)->WriteText("Dir", "/x"));
    EXPECT_FALSE(ReadRegisteredFiles(*registry, "NB"));
}

}  // namespace
