// The demo program folder: its household file converts whole through its own layout, into a
// batch and into a group alike, and a second preparation leaves both as they are.

#include "tools/demo/demo_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "client/data/data_module.h"
#include "client/main/scripted_messages.h"
#include "client/transfer/file_conversion.h"
#include "platform/clock/clock.h"

namespace {

using namespace wardbank;

// Creates the QCoreApplication once per process; the argument storage is static because the
// application keeps using it.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test_demo_folder";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

TEST(DemoFolder, TheHouseholdFileConvertsWholeThroughItsLayout) {
    EnsureApplication();
    const QString folder = qEnvironmentVariable("WB_TEST_SCRATCH") + "/demo/";
    // Cleared first so that files left by an earlier run do not count as already prepared.
    QDir(folder).removeRecursively();
    QString failure;
    const wbdemo::DemoSetup setup{folder, QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"), 1};
    ASSERT_TRUE(wbdemo::PrepareDemoFolder(setup, &failure)) << failure.toStdString();
    const QString file = folder + wbdemo::kDemoHouseholdFile;
    QFile households(file);
    ASSERT_TRUE(households.open(QIODevice::ReadOnly));
    // The size is exactly the number of households times the record length, so the file holds
    // whole records and no other bytes.
    EXPECT_EQ(households.size(), wbdemo::kDemoHouseholds * wbdemo::kDemoRecordLength);
    households.close();

    TDM1 data;
    ASSERT_TRUE(data.Open(folder + "Data/"));
    const auto layout = FindLayout(data.Database(), wbdemo::DemoLayoutName());
    ASSERT_TRUE(layout);
    // The layout's length must match the file's records so that each one is read whole.
    EXPECT_EQ(layout->Len, wbdemo::kDemoRecordLength);
    // The demo's group of 101동, whose rows are those of the first batch.
    QSqlQuery groups(data.Database());
    // One row per group, comparing the group's stored count and total against the count and sum of
    // its own rows.
    ASSERT_TRUE(groups.exec("SELECT g.TotNo, g.TotMoney, COUNT(r.Apt2ID), SUM(r.IcheMoney) FROM "
                            "GroupAp1 g JOIN GroupAp2 r ON r.AptID = g.AptID GROUP BY g.AptID"));
    ASSERT_TRUE(groups.next());
    EXPECT_EQ(groups.value(0).toInt(), 3);
    EXPECT_EQ(groups.value(2).toInt(), 3);
    EXPECT_EQ(groups.value(1).toLongLong(), groups.value(3).toLongLong());
    // The demo holds exactly one group.
    EXPECT_FALSE(groups.next());
    groups.finish();
    // The import goes into an empty group of its own.
    QSqlQuery(data.Database()).exec("DELETE FROM GroupAp2");
    QSqlQuery(data.Database()).exec("DELETE FROM GroupAp1");
    QSqlQuery(data.Database())
        .exec(
            "INSERT INTO GroupAp1 (GroupName, AptID, GiganID, IcheDate, State, TotNo, "
            "TotMoney) VALUES ('관리비', 1, 'APT0001', '2026-12-20', -1, 0, 0)");

    ScriptedMessages messages;
    // A fixed clock keeps every date the conversion stamps the same on each run.
    platform::clock::FixedClock clock{{2026, 12, 12, 10, 0, 0, 0}};
    const TransferContext context{data, messages, clock, {}};
    const auto batch = BatchImportTarget(data, 1, 5000000, QStringLiteral("이체자료"), folder);
    const auto group = GroupImportTarget(data, 1, 5000000, folder);
    ASSERT_TRUE(batch && group);
    // The same file goes into both targets, and each must store every household and reject none.
    for (const TImportTarget& target : {*batch, *group}) {
        const TImportOutcome outcome = ConvertHouseholdFile(context, target, *layout, file);
        EXPECT_EQ(outcome.status, TImportStatus::Converted) << target.table.toStdString();
        EXPECT_EQ(outcome.stored, wbdemo::kDemoHouseholds) << target.table.toStdString();
        EXPECT_EQ(outcome.rejected, 0) << target.table.toStdString();
    }
    QSqlQuery q(data.Database());
    // Joins the first stored row's columns with separators so that the whole field mapping is
    // checked in one comparison.
    ASSERT_TRUE(
        q.exec("SELECT Dong || '-' || Ho || '|' || Bigo || '|' || BankCode || '|' || BankNo "
               "|| '|' || IcheMoney || '|' || NapbuNo || '|' || Kita FROM GroupAp2 ORDER BY "
               "DataNo LIMIT 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(),
              QStringLiteral("103-101|한가람|11|123-45-678902|132000|7501011000001|한가람"));
    q.finish();
    data.Close();

    // Prepared again: the tables and the file the office may have changed stay as they are.
    ASSERT_TRUE(QFile::resize(file, 10));
    ASSERT_TRUE(wbdemo::PrepareDemoFolder(setup, &failure)) << failure.toStdString();
    EXPECT_EQ(QFile(file).size(), 10);
}

TEST(DemoFolder, TheScriptFolderHoldsEverySampleModemScript) {
    EnsureApplication();
    const QString folder = qEnvironmentVariable("WB_TEST_SCRATCH") + "/demo-scripts/";
    QDir(folder).removeRecursively();
    QString failure;
    const wbdemo::DemoSetup setup{folder, QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"), 1};
    ASSERT_TRUE(wbdemo::PrepareDemoFolder(setup, &failure)) << failure.toStdString();
    // A script changed in the folder is replaced by the shipped one at the next preparation.
    ASSERT_TRUE(QFile::resize(folder + "Script/SEND_HII.SCR", 3));
    ASSERT_TRUE(wbdemo::PrepareDemoFolder(setup, &failure)) << failure.toStdString();
    const QDir shipped(QStringLiteral(WB_SOURCE_DIR "/tools/demo/scripts"));
    const QStringList names = shipped.entryList({QStringLiteral("*.SCR")}, QDir::Files);
    // The folder must hold the same 13 script names as the shipped set, with no extras.
    EXPECT_EQ(names.size(), 13);
    EXPECT_EQ(QDir(folder + "Script").entryList(QDir::Files), names);
    for (const QString& name : names) {
        QFile a(shipped.filePath(name)), b(folder + "Script/" + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Byte-for-byte equality with the shipped copy shows the changed script was replaced.
        EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
    }
}

}  // namespace
