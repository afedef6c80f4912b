// The command line and the copy rules of the applier.

#include <gtest/gtest.h>

#include <fstream>

#include "scratch.h"
#include "upgrade/apply/applier.h"
#include "upgrade/apply/copy_rules.h"

namespace {

using namespace patchapply;

// Either a missing second argument ends silently, or the code is checked against the known
// products and an empty second argument is rejected; a known code is upper-cased before it is
// returned.
TEST(CommandLineTest, Verdicts) {
    struct Case {
        std::vector<std::string> args;
        CommandLine::Verdict verdict;
        std::string code;
        std::string message;
    };
    using V = CommandLine::Verdict;
    const std::vector<Case> cases = {
        {{"NB", "wardbank"}, V::Proceed, "NB", ""},
        {{"nb", "wardbank"}, V::Proceed, "NB", ""},  // upper-cased
        {{"NB"}, V::EndSilently, "", ""},
        {{}, V::EndSilently, "", ""},
        {{"XY", "wardbank"}, V::EndWithMessage, "XY", "Application not found : XY"},
        {{"NB", ""}, V::EndWithMessage, "NB", "실행파일이 파라미터로 입력되지 않았습니다."},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.verdict, c.verdict);
        // A silent end carries no code or message worth comparing.
        if (c.verdict == V::EndSilently) continue;
        EXPECT_EQ(line.productCode, c.code);
        EXPECT_EQ(line.message, c.message);
    }
    // ProductCodes is the list a code is checked against; it holds nine entries.
    EXPECT_EQ(ProductCodes().size(), 9u);
}

// The extension is everything after the first dot, lower-cased: "Readme.TXT" gives "txt", and
// "pack.tar.gz" gives "tar.gz". That is why "a.txt.bak" goes to the data folder and not the
// program folder. A name without a dot has an empty extension and goes to the program folder. Of
// the .pub files, only "Upgrade.PUB" goes to the program folder.
TEST(CopyRulesTest, TargetByExtension) {
    struct Case {
        std::string name;
        std::string extension;
        Target target;
    };
    const std::vector<Case> cases = {
        {"Readme.TXT", "txt", Target::ProgramFolder},
        {"Tool.exe", "exe", Target::ProgramFolder},
        {"x.dll", "dll", Target::ProgramFolder},
        {"x.bin", "bin", Target::ProgramFolder},
        {"libkeelbox.so", "so", Target::ProgramFolder},
        {"wardbank", "", Target::ProgramFolder},
        {"Dial.scp", "scp", Target::ScriptFolder},
        {"Login.SCR", "scr", Target::ScriptFolder},
        {"Upgrade.PUB", "pub", Target::ProgramFolder},  // the vendor's key
        {"other.pub", "pub", Target::DataFolder},
        {"Bank.db", "db", Target::DataFolder},
        {"pack.tar.gz", "tar.gz", Target::DataFolder},  // everything after the first dot
        {"a.txt.bak", "txt.bak", Target::DataFolder},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extension(c.name), c.extension) << c.name;
        EXPECT_EQ(TargetFor(c.name), c.target) << c.name;
    }
}

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// InstallFile writes the new bytes under the existing name and keeps that file's mode. It leaves
// no temporary file beside it. When the copy fails it returns false and leaves the target folder
// as it was.
TEST(CopyRulesTest, InstallReplacesByRenameAndKeepsPermissions) {
    namespace fs = std::filesystem;
    const fs::path folder = wbtest::FreshFolder(wbtest::TestName());
    fs::create_directories(folder / "from");
    fs::create_directories(folder / "to");
    Write(folder / "from" / "prog", "new");
    Write(folder / "to" / "prog", "old");
    // The mode 0700 differs from the 0644 that a new plain file gets, so the check below shows
    // that the old mode survived the replacement.
    fs::permissions(folder / "to" / "prog", fs::perms::owner_all);
    ASSERT_TRUE(InstallFile(folder / "from" / "prog", folder / "to"));
    EXPECT_EQ(Read(folder / "to" / "prog"), "new");
    EXPECT_EQ(fs::status(folder / "to" / "prog").permissions(), fs::perms::owner_all);
    // Nothing but the installed file is left in the target folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "to"), fs::directory_iterator()), 1);
    // A copy that cannot be made leaves the installed file as it was.
    EXPECT_FALSE(InstallFile(folder / "from" / "missing", folder / "to"));
    // A folder with the same name as the incoming file cannot be replaced. The count of 2 (prog
    // and dir) shows that the failed attempt left nothing behind.
    fs::create_directories(folder / "to" / "dir");
    Write(folder / "from" / "dir", "file over a folder");
    EXPECT_FALSE(InstallFile(folder / "from" / "dir", folder / "to"));
    EXPECT_TRUE(fs::is_directory(folder / "to" / "dir"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "to"), fs::directory_iterator()), 2);
}

// A new program arrives executable, whatever bits its download had; nothing is left
// writable by group or others; a plain file is not made executable.
TEST(CopyRulesTest, NewProgramsAreExecutableAndNothingIsWritableByOthers) {
    namespace fs = std::filesystem;
    const fs::path folder = wbtest::FreshFolder(wbtest::TestName());
    fs::create_directories(folder / "from");
    fs::create_directories(folder / "to");
    // The string is split after "\x7f" so that the following "E" is not read as part of the hex
    // escape. The bytes start with the ELF signature, so the file counts as a program and gets
    // 0755.
    Write(folder / "from" / "tool", std::string("\x7f"
                                                "ELF") +
                                        "rest");
    Write(folder / "from" / "notes.txt", "text");
    Write(folder / "to" / "shared.dat", "old");
    Write(folder / "from" / "shared.dat", "new");
    // The old file is writable by everyone. Replacing it still yields 0644, so group and other
    // write bits are dropped even when an existing mode is carried over.
    fs::permissions(folder / "to" / "shared.dat", fs::perms(0666));
    for (const char* name : {"tool", "notes.txt", "shared.dat"})
        ASSERT_TRUE(InstallFile(folder / "from" / name, folder / "to")) << name;
    EXPECT_EQ(fs::status(folder / "to" / "tool").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(folder / "to" / "notes.txt").permissions(), fs::perms(0644));
    EXPECT_EQ(fs::status(folder / "to" / "shared.dat").permissions(), fs::perms(0644));
}

}  // namespace
