/*
 * Tests the monthly log writer, the error-list saver and the folder helpers against real files,
 * comparing exact CP949 bytes. Each test starts from FreshFolder, which wipes and recreates a
 * folder named after the running suite and test, so runs never see each other's files. Bytes reads
 * a whole file back, and Cp949 converts expected UTF-8 text, so expectations stay readable yet are
 * compared byte for byte. The log tests drive a FixedClock, so the file name and the time stamp
 * are known in advance.
 */
#include "client/log/log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "client/log/folders.h"
#include "platform/text/cp949.h"

namespace wardbank {
namespace {

using platform::clock::FixedClock;
using platform::clock::LocalDateTime;

// The base folder comes from WB_TEST_SCRATCH when it is set, else from the system temp path. The
// returned trailing separator lets callers append file names directly, as in folder +
// "200703.log".
QString FreshFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString base = qEnvironmentVariable("WB_TEST_SCRATCH");
    if (base.isEmpty()) base = QDir::tempPath() + "/wb_client_log";
    QString path = base + "/" + info->test_suite_name() + "_" + info->name();
    // Leftovers from an earlier run would break the exact-content and file-absence checks, so the
    // folder is removed before it is recreated.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path + "/";
}

std::string Bytes(const QString& path) {
    QFile f(path);
    // Returns "<missing>" rather than an empty string, so a file that was never created fails an
    // equality check visibly and cannot be mistaken for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

std::string Cp949(const char* utf8) {
    return platform::text::ToCp949(utf8);
}

// Creates an empty file, or truncates an existing one. A failing ASSERT_TRUE inside this void
// helper ends only the helper, not the calling test.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// The clock starts at 23:59:59 on 31 Dec 2006. After advancing 2 seconds it reads 00:00:01 on 1
// Jan 2007, so the file, named by year and month, switches from 200612.log to 200701.log. Both
// later lines are appended to the second file.
TEST(WriteLog, MessagesEitherSideOfNewYearLandInTwoFiles) {
    QString folder = FreshFolder();
    FixedClock clock(LocalDateTime{2006, 12, 31, 23, 59, 59});
    WriteLog(folder, clock, QStringLiteral("누리은행 아파트뱅킹 V1.3.2.6 종료"));
    clock.AdvanceSeconds(2);
    WriteLog(folder, clock, QStringLiteral("누리은행 아파트뱅킹 V1.3.2.6 시작"));
    WriteLog(folder, clock, "second");
    // The line form, traced from the expectation, is: two-digit day, a space, HH:MM:SS, six spaces
    // for a normal line, then the message and CRLF.
    EXPECT_EQ(Bytes(folder + "200612.log"),
              Cp949("31 23:59:59      누리은행 아파트뱅킹 V1.3.2.6 종료\r\n"));
    EXPECT_EQ(Bytes(folder + "200701.log"),
              Cp949("01 00:00:01      누리은행 아파트뱅킹 V1.3.2.6 시작\r\n"
                    "01 00:00:01      second\r\n"));
}

// With the error flag set, the six spaces become " 에러 ": a space, the word and a space between the
// time and the message.
TEST(WriteLog, ErrorLineForm) {
    QString folder = FreshFolder();
    FixedClock clock(LocalDateTime{2007, 3, 5, 14, 3, 22});
    WriteLog(folder, clock, "disk full", true);
    EXPECT_EQ(Bytes(folder + "200703.log"), Cp949("05 14:03:22 에러 disk full\r\n"));
}

// Appending missing/ names a folder that does not exist. The call must return quietly and leave no
// file, so the logger does not create folders.
TEST(WriteLog, UnwritableLogIsIgnored) {
    QString folder = FreshFolder() + "missing/";
    FixedClock clock(LocalDateTime{2007, 3, 5, 14, 3, 22});
    WriteLog(folder, clock, "lost");
    EXPECT_FALSE(QFile::exists(folder + "200703.log"));
}

TEST(SaveErrorList, WritesTheListAndReportsIt) {
    QString folder = FreshFolder();
    QString shown;
    QString failure;
    ASSERT_TRUE(SaveErrorList(
        folder, {"101 1203 홍길동", "102 0405"},
        {QStringLiteral("은행코드 오류"), QStringLiteral("금액 오류")},
        [&](const QString& m) { shown = m; }, &failure))
        << failure.toStdString();
    const QString path = folder + "Temp/Error.txt";
    // Each line is the record, three spaces, "오류 : ", the error text and CRLF. With 2 pairs, the
    // summary reports 총 2 건.
    EXPECT_EQ(Bytes(path), Cp949("101 1203 홍길동   오류 : 은행코드 오류\r\n"
                                 "102 0405   오류 : 금액 오류\r\n"));
    // The summary breaks lines with a bare \r\r, unlike the CRLF used in the file.
    EXPECT_EQ(shown, QStringLiteral("총 2 건의 자료에서 오류가 발견되었습니다.\r\r자세한 내역은 "
                                    "파일 \"%1\"를 참조하시기 바랍니다.")
                         .arg(path));

    // Replaced at every use.
    ASSERT_TRUE(SaveErrorList(folder, {"x"}, {"y"}, nullptr));
    EXPECT_EQ(Bytes(path), Cp949("x   오류 : y\r\n"));
}

// Two stop points are checked: lists of unequal length (2 records, 1 error), and a plain file
// named Temp standing where the subfolder must be created. Neither case reaches the callback.
TEST(SaveErrorList, FailuresStopBeforeTheMessage) {
    QString folder = FreshFolder();
    bool shown = false;
    auto info = [&](const QString&) { shown = true; };
    EXPECT_FALSE(SaveErrorList(folder, {"a", "b"}, {"only one"}, info));
    Touch(folder + "Temp");  // a file where the folder should be
    QString failure;
    EXPECT_FALSE(SaveErrorList(folder, {"a"}, {"b"}, info, &failure));
    // Only the second call passes a failure pointer, so only it can be checked for a reason.
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(shown);
}

// The folder holds four plain files and one subfolder with its own file, showing that counts and
// lists cover only direct files, never subfolders or their contents.
TEST(Folders, CountListAndClear) {
    QString folder = FreshFolder();
    for (const char* name : {"Ap3001", "b.TXT", "a.txt", "noext"})
        Touch(folder + name);
    QDir().mkdir(folder + "Old");
    Touch(folder + "Old/kept.txt");

    EXPECT_EQ(CountFiles(folder), 4);
    // chopped(1) drops the trailing separator, so CountFiles is shown to accept the path either
    // way.
    EXPECT_EQ(CountFiles(folder.chopped(1)), 4);  // without the trailing separator
    QStringList names{"stale"};
    // The output list is replaced, not appended to, so "stale" is gone. "*.*" also matches noext,
    // which has no dot, and names come back in case-sensitive order, with Ap3001 before a.txt.
    EXPECT_EQ(ListFiles(folder, "*.*", names), 4);
    EXPECT_EQ(names, QStringList({"Ap3001", "a.txt", "b.TXT", "noext"}));
    // Patterns ignore case: *.txt picks b.TXT, and ap300? picks Ap3001.
    EXPECT_EQ(ListFiles(folder, "*.txt", names), 2);
    EXPECT_EQ(names, QStringList({"a.txt", "b.TXT"}));
    EXPECT_EQ(ListFiles(folder, "ap300?", names), 1);
    // A missing folder yields 0 and an empty list rather than an error.
    EXPECT_EQ(ListFiles(folder + "none/", "*.*", names), 0);
    EXPECT_TRUE(names.isEmpty());

    QString error;
    // ClearFolder deletes only the folder's direct files. A missing folder counts as success,
    // while a blank path fails and fills error.
    EXPECT_TRUE(ClearFolder(folder, &error)) << error.toStdString();
    EXPECT_EQ(CountFiles(folder), 0);
    EXPECT_TRUE(QFile::exists(folder + "Old/kept.txt"));  // only the folder's own files
    EXPECT_TRUE(ClearFolder(folder + "none/"));
    EXPECT_FALSE(ClearFolder("  ", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Surrounding blanks are trimmed and exactly one trailing separator is kept. An all-blank input
// gives an empty string rather than a bare separator.
TEST(Folders, EnsureTrailingBackslash) {
    const QString sep = QDir::separator();
    EXPECT_EQ(EnsureTrailingBackslash(" /x/EDI/Send "), "/x/EDI/Send" + sep);
    EXPECT_EQ(EnsureTrailingBackslash("/x/Recv" + sep), "/x/Recv" + sep);
    EXPECT_EQ(EnsureTrailingBackslash("   "), "");  // never the root folder
}

}  // namespace
}  // namespace wardbank
