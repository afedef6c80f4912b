/*
 * Tests the file helpers against a folder of their own under the scratch directory: plain file
 * name checks, case-blind lookup, listing of regular files, and copying in blocks. The FsTest
 * fixture deletes and remakes that folder before each test, so the helpers see only the files the
 * test wrote with Write. Read returns a file's bytes so that a copy can be compared with its
 * source. Because each test starts empty, the order in which tests run does not change their
 * results.
 */
#include "platform/fs/fs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace platform::fs {
namespace {

namespace stdfs = std::filesystem;

class FsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removing the folder before making it again keeps files left by an earlier test or run
        // from showing up in a lookup or a listing.
        folder_ = stdfs::path(std::getenv("WB_TEST_SCRATCH")) / "fs";
        stdfs::remove_all(folder_);
        stdfs::create_directories(folder_);
    }
    void Write(const std::string& name, const std::string& bytes) {
        // Binary mode writes zero and newline bytes unchanged, and the temporary stream is flushed
        // and closed at the end of the statement.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const stdfs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    stdfs::path folder_;
};

// Separators, a drive colon, control characters, a name made of one or two dots, and a 256-byte
// name are refused; "..x" shows that dots alone do not make a name bad.
TEST(PlainFileName, AcceptsOnlyNamesInsideAFolder) {
    for (const char* good : {"AP4001", "batchedi.gz", "notice.inf", "홍길동.txt", "a b", "..x"})
        EXPECT_TRUE(IsPlainFileName(good)) << good;
    for (const std::string& bad :
         {std::string(), std::string("."), std::string(".."), std::string("../x"),
          std::string("a/b"), std::string("a\\b"), std::string("C:x"), std::string("/etc/passwd"),
          std::string("a\nb"), std::string("a\0b", 3), std::string("\x7f"), std::string(256, 'a')})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

TEST_F(FsTest, FindsFilesWithoutRegardToCase) {
    Write("SEND.TMZ", "x");
    stdfs::create_directories(folder_ / "BATCHEDI");  // a folder never counts as the file
    EXPECT_EQ(FindFileNoCase(folder_, "send.tmz"), folder_ / "SEND.TMZ");
    EXPECT_EQ(FindFileNoCase(folder_, "SEND.TMZ"), folder_ / "SEND.TMZ");
    EXPECT_FALSE(FindFileNoCase(folder_, "batchedi"));
    // A name that carries a path part finds nothing, even when that path leads back to the same
    // file.
    EXPECT_FALSE(FindFileNoCase(folder_, "../fs/SEND.TMZ"));
    EXPECT_FALSE(FindFileNoCase(folder_ / "missing", "x"));
    Write("send.tmz", "y");  // an exact match wins over a case-blind one
    EXPECT_EQ(FindFileNoCase(folder_, "send.tmz"), folder_ / "send.tmz");
}

TEST_F(FsTest, ListsRegularFilesByName) {
    Write("b", "");
    Write("A", "");
    Write("a", "");
    stdfs::create_directories(folder_ / "sub");
    // The folder "sub" is left out, and the names come in the order A, a, b; a missing folder
    // gives an empty list rather than failing.
    EXPECT_EQ(ListRegularFiles(folder_), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_TRUE(ListRegularFiles(folder_ / "missing").empty());
}

TEST_F(FsTest, CopiesAcrossBlockBoundaries) {
    std::mt19937 random(7);
    // The sizes are 0, exactly 65536, and 196611 (65537 times 3), which ends partway into a block;
    // the fixed seed 7 gives the same bytes on every run.
    for (std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{65537 * 3}}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        Write("from", bytes);
        // Longer old content in the target checks that the copy leaves no tail of what was there
        // before.
        Write("to", "old content that is longer than nothing");
        ASSERT_TRUE(CopyFileInBlocks(folder_ / "from", folder_ / "to"));
        EXPECT_EQ(Read(folder_ / "to"), bytes) << size;
    }
    std::string error;
    EXPECT_FALSE(CopyFileInBlocks(folder_ / "missing", folder_ / "to2", &error));
    EXPECT_FALSE(error.empty());
    // A failed copy fills the error text and creates no target file; the error argument may also
    // be left out, as the last call shows.
    EXPECT_FALSE(stdfs::exists(folder_ / "to2"));
    EXPECT_FALSE(CopyFileInBlocks(folder_ / "from", folder_ / "no" / "such" / "dir"));
}

}  // namespace
}  // namespace platform::fs
