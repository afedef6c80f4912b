// The support bundle: the run, the log lines of its minutes, the settings without a single
// secret, the program files' digests.

#include "client/history/support_bundle.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <map>

#include "client/log/log.h"
#include "platform/registry/registry.h"
#include "platform/text/cp949.h"
#include "tests/support/test_store/test_store.h"

namespace wardbank {
namespace {

// Every entry of a zip file by name.
std::map<std::string, QByteArray> Entries(const QString& file) {
    // Builds a support bundle zip for one recorded run and unpacks it to check its contents. The
    // test stores settings with plain and scrambled secrets in an in-memory registry, writes a
    // month's log with one line inside the run's minute and one outside, records a 20-second run,
    // and then writes the bundle. `Entries` walks the zip with minizip, collecting each entry's
    // bytes by name. The checks expect four entries, a log cut to the run's minute and re-encoded,
    // and none of the secret values anywhere in the bundle.
    std::map<std::string, QByteArray> entries;
    // The name is encoded for the file system; if the zip cannot be opened, the map comes back
    // empty.
    unzFile zip = unzOpen64(QFile::encodeName(file).constData());
    if (!zip) return entries;
    // The loop stops when there is no next entry or a call fails, leaving the entries read so far.
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        // Entry names are read into 256 bytes, which fits the four names this bundle writes.
        char name[256];
        unz_file_info64 info;
        // If an entry's information cannot be read or the entry cannot be opened, the loop stops
        // and the zip is still closed below.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        // The buffer is sized from the uncompressed size recorded in the zip.
        QByteArray bytes(qsizetype(info.uncompressed_size), '\0');
        unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(zip);
        entries[name] = bytes;
    }
    unzClose(zip);
    return entries;
}

TEST(SupportBundle, HoldsTheRunItsLogAndTheSettingsButNoSecret) {
    // The argc and argv are static because the application object keeps them for its lifetime.
    static int argc = 1;
    static char name[] = "test_client_history";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    const QString folder = qEnvironmentVariable("WB_TEST_SCRATCH") + "/bundle/";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    TDM1 data;
    QString error;
    ASSERT_TRUE(wbtest::OpenTestStore(data, folder, &error)) << error.toStdString();

    // Settings as an office has them, with its secrets in plain and scrambled form.
    std::unique_ptr<platform::registry::Store> store = platform::registry::Store::OpenInMemory();
    ASSERT_TRUE(store);
    Installation installation(*store, "Riv32.office", folder);
    auto user = store->OpenKey(installation.UserInfoKeyPath(), true);
    ASSERT_TRUE(user);
    // Three secrets in three forms: plain text, bytes p w 1 2, and a PIN. The scan below looks for
    // each one as text, "pw12" included.
    ASSERT_TRUE(user->WriteText("LoginID", "APT0001") && user->WriteText("Password", "secret1") &&
                user->WriteBinary("PassWord2", {'p', 'w', '1', '2'}) &&
                user->WriteText("OtpPin", "778899") && user->WriteInteger("MessageCheck", 1));
    // The log of the month: one line in the run's minutes, one long before.
    QFile log(LogFilePath(folder, {2026, 12, 13, 10, 0, 0, 0}));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(QByteArray::fromStdString(
        platform::text::ToCp949("13 08:00:00      아침 일\r\n13 10:00:30      송수신 성공\r\n")));
    log.close();

    TransferRunRecord record(data);
    const QDateTime start(QDate(2026, 12, 13), QTime(10, 0));
    ASSERT_TRUE(record.Begin(start, "kim@office", QStringLiteral("송수신"), "TCP"));
    record.Step(start.addSecs(20), {TRunStepKind::End, RunEndingText(true, false)});
    const std::optional<TRunSummary> run = FindRun(data, record.RunId());
    ASSERT_TRUE(run);

    const QString file = folder + "support.zip";
    ASSERT_TRUE(WriteSupportBundle(data, installation, *run, file, &error)) << error.toStdString();
    // Once writing succeeds, no file with the ".part" suffix is left beside the bundle.
    EXPECT_FALSE(QFile::exists(file + ".part"));
    const std::map<std::string, QByteArray> entries = Entries(file);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries.at("run.json").contains("kim@office"));
    // The log entry comes back as UTF-8 with a bare LF line ending.
    EXPECT_EQ(QString::fromUtf8(entries.at("log.txt")),
              QStringLiteral("13 10:00:30      송수신 성공\n"));
    EXPECT_TRUE(entries.at("settings.txt").contains("LoginID = APT0001"));
    EXPECT_TRUE(entries.at("settings.txt").contains("MessageCheck = 1"));
    EXPECT_FALSE(entries.at("versions.txt").isEmpty());
    // Every entry is checked for every secret, so a secret copied into any file of the bundle
    // fails the test.
    for (const auto& [entry, bytes] : entries)
        for (const char* secret : {"secret1", "pw12", "778899"})
            EXPECT_FALSE(bytes.contains(secret)) << entry << " holds " << secret;
}

}  // namespace
}  // namespace wardbank
