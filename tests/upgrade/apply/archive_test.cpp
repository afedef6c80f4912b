// The program archive: entries unpacked with their times and permissions, and archives with
// entries that name anything but a plain file refused before anything is written.

#include "upgrade/apply/archive.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scratch.h"
#include "zip_writer.h"

namespace {

using namespace patchapply;
namespace fs = std::filesystem;

class ArchiveTest : public ::testing::Test {
protected:
    // Per-test fresh folder with an empty out folder for unpacking.
    void SetUp() override {
        folder = wbtest::FreshFolder(wbtest::TestName());
        fs::create_directories(folder / "out");
    }
    fs::path folder;
};

TEST_F(ArchiveTest, UnpacksEveryEntryWithItsTimeAndPermissions) {
    const std::string big(100000, 'z');  // several read blocks
    ASSERT_TRUE(wbtest::WriteZip(
        folder / "SETUP.EXE",
        {{"wardbank", "program", 0777}, {"Login.scr", "script", 0666}, {"big.db", big}}));
    std::string error;
    ASSERT_TRUE(UnpackArchive(folder / "SETUP.EXE", folder / "out", &error)) << error;
    EXPECT_EQ(fs::file_size(folder / "out" / "big.db"), big.size());
    EXPECT_EQ(fs::file_size(folder / "out" / "Login.scr"), 6u);
    // The entry's bits, but never writable by group or others.
    EXPECT_EQ(fs::status(folder / "out" / "wardbank").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(folder / "out" / "Login.scr").permissions(), fs::perms(0644));
    // The entry's stored time is applied, not the time of unpacking. The check only requires an
    // age above 720 hours (30 days), which depends on the time WriteZip stores.
    const auto written = fs::last_write_time(folder / "out" / "Login.scr");
    const auto age = fs::file_time_type::clock::now() - written;
    EXPECT_GT(std::chrono::duration_cast<std::chrono::hours>(age).count(), 24 * 30);
}

TEST_F(ArchiveTest, EntriesThatAreNoPlainFileNamesRefuseTheWholeArchive) {
    // Names refused: parent references, sub-paths with either separator, an absolute path, a drive
    // prefix, a folder entry, and the names . and .. themselves.
    const std::vector<std::string> names = {
        "../escape.txt", "sub/file.txt", "/etc/evil", "..\\escape.txt",
        "C:evil.txt",    "dir/",         "..",        "."};
    for (const std::string& bad : names) {
        // The zip is rebuilt for each name with the bad entry second, so refusal must come before
        // first.txt is written, and out must stay empty.
        const fs::path zip = folder / "SETUP.EXE";
        fs::remove(zip);
        ASSERT_TRUE(wbtest::WriteZip(zip, {{"first.txt", "1"}, {bad, "x"}}));
        const ArchiveCheck check = CheckArchive(zip);
        EXPECT_FALSE(check.ok) << bad;
        // The error text quotes the refused name.
        EXPECT_NE(check.error.find(bad), std::string::npos) << check.error;
        std::string error;
        EXPECT_FALSE(UnpackArchive(zip, folder / "out", &error));
        EXPECT_TRUE(fs::is_empty(folder / "out")) << bad;
    }
    EXPECT_FALSE(fs::exists(folder / "escape.txt"));
}

TEST_F(ArchiveTest, UnreadableOrDuplicatedArchivesAreRefused) {
    std::ofstream(folder / "junk.zip") << "this is not a zip archive";
    EXPECT_FALSE(CheckArchive(folder / "junk.zip").ok);
    EXPECT_FALSE(CheckArchive(folder / "missing.zip").ok);
    // Names that differ only in case count as duplicates.
    ASSERT_TRUE(wbtest::WriteZip(folder / "dup.zip", {{"a.txt", "1"}, {"A.TXT", "2"}}));
    EXPECT_FALSE(CheckArchive(folder / "dup.zip").ok);
    // A damaged entry stops the unpacking with an error.
    ASSERT_TRUE(wbtest::WriteZip(folder / "ok.zip", {{"a.txt", std::string(5000, 'a')}}));
    std::string bytes;
    {
        std::ifstream in(folder / "ok.zip", std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bytes[40] ^= 0x55;  // inside the compressed data of the only entry
    // The damaged bytes go to a separate bad.zip, leaving ok.zip as written.
    std::ofstream(folder / "bad.zip", std::ios::binary) << bytes;
    std::string error;
    EXPECT_FALSE(UnpackArchive(folder / "bad.zip", folder / "out", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
