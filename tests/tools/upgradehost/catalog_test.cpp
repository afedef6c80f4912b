// The sandbox upgrade server's reading of login requests and manifests, and its choice of
// newer files.

#include "tools/upgradehost/catalog.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace upgradehost;

TEST(CatalogTest, LoginRequests) {
    // The request is "S" padded to eight characters, then user id "abc", product code "NB", then
    // <NAME:VERSION> pairs, ended by byte 0x03. The second pair is LIBKEELBOX.SO at version 1.0.
    auto request = ParseLoginRequest("S       abcNB<SETUP.EXE:1.3.2.6><LIBKEELBOX.SO:1.0>\x03");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->userId, "abc");
    EXPECT_EQ(request->productCode, "NB");
    ASSERT_EQ(request->installed.size(), 2u);
    EXPECT_EQ(request->installed[1].version, "1.0");
    // "<:>" stands for no installed files and gives an empty list, not a failure.
    request = ParseLoginRequest("S       abcNB<:>\x03");
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->installed.empty());
    // Refused, in order: an unclosed pair, a leading letter other than S, a short header, a
    // missing 0x03 terminator, and no pair at all.
    for (const char* bad : {"S       abcNB<A:1\x03", "X       abcNB<:>\x03", "S  abc\x03",
                            "S       abcNB<:>", "S       abcNB\x03"})
        EXPECT_FALSE(ParseLoginRequest(bad)) << bad;
}

TEST(CatalogTest, VersionsCompareByNumbers) {
    // Parts compare as numbers, not text: 6 is below 10 although "6" sorts after "10". A missing
    // part counts as zero, so 1.3 equals 1.3.0. The first differing part decides, so 2 is above
    // 1.9.9. Non-numeric parts still order, with "a" before "b".
    EXPECT_LT(CompareVersions("1.3.2.6", "1.3.2.10"), 0);
    EXPECT_EQ(CompareVersions("1.3", "1.3.0"), 0);
    EXPECT_GT(CompareVersions("2", "1.9.9"), 0);
    EXPECT_LT(CompareVersions("1.a", "1.b"), 0);
    // Parts of any length compare as numbers.
    EXPECT_GT(CompareVersions("1.10000000000", "1.9"), 0);
    // Leading zeros do not count: the long run of nines after "00" is still below the 1 followed
    // by zeros, and "007" equals "7".
    EXPECT_LT(CompareVersions("1.0099999999999999999999", "1.100000000000000000000000"), 0);
    EXPECT_EQ(CompareVersions("1.007", "1.7"), 0);
}

TEST(CatalogTest, NewerAndMissingFilesAreOffered) {
    // Offer names match installed names regardless of case. The result keeps offer order: the
    // library is newer, and Bank.db is missing from the installed list. Old.txt is left out
    // because its version is equal.
    const std::vector<Offer> offers = {
        {"libkeelbox.so", "1.3.2.7", {}}, {"Bank.db", "1", {}}, {"Old.txt", "1.0", {}}};
    const std::vector<InstalledEntry> installed = {{"LIBKEELBOX.SO", "1.3.2.6"},
                                                   {"OLD.TXT", "1.0"}};
    const std::vector<Offer> newer = NewerFiles(offers, installed);
    ASSERT_EQ(newer.size(), 2u);
    EXPECT_EQ(newer[0].name, "libkeelbox.so");
    EXPECT_EQ(newer[1].name, "Bank.db");
}

TEST(CatalogTest, ManifestNamesMustBePlainFilesOfTheFolder) {
    // The folder sits under the system temp path and is reused between runs; each file is
    // rewritten before it is read.
    const auto folder = std::filesystem::temp_directory_path() / "wb_upgradehost_catalog";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.txt") << "a";
    // The comment line and the blank line are skipped, and the trailing CR is tolerated.
    std::ofstream(folder / "good") << "# comment\n\na.txt 2.0\r\n";
    std::ofstream(folder / "escape") << "../a.txt 2.0\n";
    std::ofstream(folder / "missing") << "b.txt 2.0\n";
    std::ofstream(folder / "noversion") << "a.txt\n";
    std::vector<Offer> offers;
    std::string error;
    EXPECT_TRUE(ReadManifest(folder / "good", folder, &offers, &error)) << error;
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].version, "2.0");
    // Refused: a name that leaves the folder, a named file that is not there, a line with no
    // version, and a manifest file that does not exist.
    for (const char* bad : {"escape", "missing", "noversion", "absent"})
        EXPECT_FALSE(ReadManifest(folder / bad, folder, &offers, &error)) << bad;
}

}  // namespace
