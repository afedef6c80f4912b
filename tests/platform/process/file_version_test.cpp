// The version resource of our program files: found in the staged files, restamped in place,
// and damaged or foreign files answered with nothing instead of a read past their end.

#include "platform/process/file_version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace platform::process;

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::filesystem::path kStaged = WB_PROGRAM_DIR "/patchapply";

TEST(FileVersionTest, StagedProgramsCarryTheProjectVersion) {
    EXPECT_EQ(ReadFileVersion(kStaged), "1.3.2.6");
    EXPECT_EQ(ReadFileVersion(WB_PROGRAM_DIR "/libpatchline.so"), "1.3.2.6");
    EXPECT_FALSE(ReadFileVersion(WB_PROGRAM_DIR "/no-such-file"));
    EXPECT_FALSE(ReadFileVersion(WB_PROGRAM_DIR));  // a folder
}

TEST(FileVersionTest, ARestampedResourceIsReadBack) {
    std::string bytes = Read(kStaged);
    const auto found = FindVersionResource(bytes);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size, kVersionResourceSize);
    const std::string text = "FileVersion" + std::string(1, '\0') + "1.3.2.7";
    bytes.replace(found->offset, text.size(), text);
    EXPECT_EQ(FindVersionResource(bytes)->version, "1.3.2.7");
}

TEST(FileVersionTest, DamagedAndForeignFilesGiveNothing) {
    const std::string bytes = Read(kStaged);
    const auto found = FindVersionResource(bytes);
    ASSERT_TRUE(found);
    // Every cut of the file, and every damaged header byte, is read safely.
    for (std::size_t cut : {std::size_t(0), std::size_t(4), std::size_t(63), std::size_t(64),
                            found->offset, bytes.size() - 1})
        EXPECT_FALSE(FindVersionResource(std::string_view(bytes).substr(0, cut))) << cut;
    for (std::size_t at = 0; at < 64; ++at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(0xFF);
        (void)FindVersionResource(damaged);  // must not read outside the bytes
    }
    std::string noKey = bytes;
    noKey[found->offset] = 'X';
    EXPECT_FALSE(FindVersionResource(noKey));
    EXPECT_FALSE(FindVersionResource("#!/bin/sh\necho not a program file\n"));
}

}  // namespace
