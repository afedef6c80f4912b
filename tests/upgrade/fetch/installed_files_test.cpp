// The installed-file registry as the upgrade client reads it, the server setting, and the
// two files a run leaves behind.

#include "upgrade/fetch/installed_files.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/text/cp949.h"
#include "scratch.h"

namespace {

using namespace patchline;

class InstalledFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = platform::registry::Store::OpenInMemory();
        ASSERT_TRUE(store);
    }
    void Entry(const std::string& name, std::optional<std::string> dir,
               std::optional<std::string> ver) {
        auto key = store->OpenKey("Software\\PATCHDESK\\NB\\" + name, true);
        ASSERT_TRUE(key);
        if (dir) ASSERT_TRUE(key->WriteText("Dir", *dir));
        if (ver) ASSERT_TRUE(key->WriteText("Ver", *ver));
    }
    std::unique_ptr<platform::registry::Store> store;
};

TEST_F(InstalledFilesTest, EntriesAreReadUpToTheFirstIncompleteOne) {
    // Before any entry exists the NB key itself is absent, and that reads as no value rather than
    // as an empty list.
    EXPECT_FALSE(ReadInstalledFiles(*store, "NB").has_value());
    Entry("a.txt", "/p/", "1");
    Entry("Setup.exe", "/p/", "1.3.2.6");
    Entry("t.dat", "/p/", std::nullopt);  // no Ver: reading stops here
    Entry("z.txt", "/p/", "3");
    const auto entries = ReadInstalledFiles(*store, "NB");
    ASSERT_TRUE(entries);
    // Only the two entries before t.dat come back; z.txt is complete but comes after the entry
    // without a version, so it is not returned.
    ASSERT_EQ(entries->size(), 2u);
    // Names are returned upper-cased, whatever case they were written in.
    EXPECT_EQ((*entries)[0].name, "A.TXT");
    EXPECT_EQ((*entries)[1].name, "SETUP.EXE");
    EXPECT_EQ((*entries)[1].version, "1.3.2.6");
    // A product key without entries is read as an empty list, which goes out as "<:>".
    ASSERT_TRUE(store->OpenKey("Software\\PATCHDESK\\NC", true));
    EXPECT_EQ(FormatInstalledList(*ReadInstalledFiles(*store, "NC")), "<:>");
}

TEST_F(InstalledFilesTest, ServerHostComesFromTheRegistry) {
    // With no Server value under the PATCHDESK key, the loopback address is the default.
    EXPECT_EQ(ServerHost(*store), "127.0.0.1");
    ASSERT_TRUE(
        store->OpenKey("Software\\PATCHDESK", true)->WriteText("Server", "upgrade.example"));
    EXPECT_EQ(ServerHost(*store), "upgrade.example");
}

TEST_F(InstalledFilesTest, UpgradeIniHasOne45ByteLinePerFile) {
    // An empty list formats to nothing at all, not to a blank line.
    EXPECT_EQ(FormatUpgradeIni({}), "");
    const std::string ini =
        FormatUpgradeIni({{"LIBKEELBOX.SO", "1.3.2.7"}, {std::string(30, 'N'), "1234567890123"}});
    EXPECT_EQ(ini, "LIBKEELBOX.SO                 1.3.2.7      \r\n" + std::string(30, 'N') +
                       "1234567890123\r\n");
    // Read back as written; a line with no version is no file.
    const std::vector<ReceivedFile> read = ParseUpgradeIni(ini + "SHORT\r\n");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "LIBKEELBOX.SO");
    EXPECT_EQ(read[0].version, "1.3.2.7");
    EXPECT_EQ(read[1].version, "1234567890123");
    const auto folder = wbtest::FreshFolder(wbtest::TestName());
    EXPECT_TRUE(WriteUpgradeIni(folder, {{"A", "1"}}));
    EXPECT_EQ(std::filesystem::file_size(folder / "Upgrade.ini"), 45u);
    // Writing into a folder that does not exist fails instead of creating it.
    EXPECT_FALSE(WriteUpgradeIni(folder / "missing", {}));
}

TEST_F(InstalledFilesTest, LogIsAppendedWithADatedSeparator) {
    // tm_mon counts from zero, so 2 prints as month 03; day, hour, minute and second print as
    // given, zero-padded to two digits.
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    const std::string text = FormatUpgradeLog(when, {"서버와 연결중입니다.", "x"});
    // The formatted text is CP949 bytes, so it is converted back before comparing. The block opens
    // with CR LF, then the separator, then one CR LF-ended line per message.
    EXPECT_EQ(
        platform::text::FromCp949(text),
        "\r\n<------// 2026년 03월 05일 - 07:08:09 //------>\r\n서버와 연결중입니다.\r\nx\r\n");
    const auto folder = wbtest::FreshFolder(wbtest::TestName());
    AppendUpgradeLog(folder, when, {"a"});
    AppendUpgradeLog(folder, when, {"b"});
    // Two appends of the same one-line message leave exactly twice its formatted size, so the file
    // is added to, not replaced.
    EXPECT_EQ(std::filesystem::file_size(folder / "Upgrade.Log"),
              2 * FormatUpgradeLog(when, {"a"}).size());
}

}  // namespace
