// An installed program's first start makes the user's office folder from what the package
// ships, and never replaces what the office already has.

#include "client/settings/office_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "tests/client/settings/scratch.h"

namespace {

using namespace wardbank;

// Makes the parent folders first so a file can be written at any depth. A failed ASSERT here only
// returns from this helper, not from the test.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as an empty array, so a missing file never equals the content
// a test expects.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OfficeFolderTest : public ::testing::Test {
protected:
    // Each test gets its own emptied folder named after it. The package folder holds the table
    // file and one script, and the office folder does not exist yet.
    void SetUp() override {
        const QString folder = FreshFolder(CurrentTestName());
        shipped_ = folder + "opt/";
        office_ = folder + "office/";
        Write(shipped_ + "Data/Wardbank.db", "empty tables");
        Write(shipped_ + "Script/SEND_HII.SCR", "script");
    }
    QString shipped_, office_;
};

TEST_F(OfficeFolderTest, FirstStartMakesTheFoldersAndCopiesTablesAndScripts) {
    QString failure;
    ASSERT_TRUE(PrepareOfficeFolder(office_, shipped_, &failure)) << failure.toStdString();
    // All six working subfolders must exist after the first start, not only the two that receive
    // copies.
    for (const char* sub : {"Data", "Send", "Recv", "Result", "Script", "Temp"})
        EXPECT_TRUE(QFileInfo(office_ + sub).isDir()) << sub;
    EXPECT_EQ(Read(office_ + "Data/Wardbank.db"), "empty tables");
    // The tables hold account numbers: the user alone reads them.
    EXPECT_EQ(std::filesystem::status((office_ + "Data/Wardbank.db").toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Read(office_ + "Script/SEND_HII.SCR"), "script");
    // No partial copy may be left beside the tables once the copy has succeeded.
    EXPECT_FALSE(QFileInfo::exists(office_ + "Data/Wardbank.db.part"));
}

TEST_F(OfficeFolderTest, TheOfficesOwnFilesAreKeptOnTheNextStart) {
    Write(office_ + "Data/Wardbank.db", "the office's batches");
    Write(office_ + "Script/SEND_HII.SCR", "edited script");
    // A copy cut short by the last start is taken again, not mistaken for the tables.
    Write(office_ + "Data/Wardbank.db.part", "half");
    QString failure;
    ASSERT_TRUE(PrepareOfficeFolder(office_, shipped_, &failure)) << failure.toStdString();
    // Existing office files win over the package, even with a stale .part file lying beside the
    // tables.
    EXPECT_EQ(Read(office_ + "Data/Wardbank.db"), "the office's batches");
    EXPECT_EQ(Read(office_ + "Script/SEND_HII.SCR"), "edited script");
}

TEST_F(OfficeFolderTest, MissingTablesInThePackageAreSaidInKorean) {
    QFile::remove(shipped_ + "Data/Wardbank.db");
    QString failure;
    EXPECT_FALSE(PrepareOfficeFolder(office_, shipped_, &failure));
    // The failure must be reported in Korean ("cannot be copied"), and no table file may be made
    // in the office.
    EXPECT_TRUE(failure.contains(QStringLiteral("복사할 수 없습니다"))) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(office_ + "Data/Wardbank.db"));
}

TEST_F(OfficeFolderTest, OnlyTheMarkerMakesAPackagedInstallation) {
    EXPECT_FALSE(IsPackagedInstallation(shipped_));
    // Even an empty marker file is enough to make the folder count as a packaged installation.
    Write(shipped_ + kPackagedMarkerFile, "");
    EXPECT_TRUE(IsPackagedInstallation(shipped_));
}

TEST(UserOfficeFolder, LivesInTheUsersDataFolder) {
    // The office folder is the wardbank folder under XDG_DATA_HOME, ending in a separator. The
    // variable is cleared afterwards so it doesn't leak into later tests.
    qputenv("XDG_DATA_HOME", "/home/clerk/.local/share");
    EXPECT_EQ(UserOfficeFolder(), "/home/clerk/.local/share/wardbank/");
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
