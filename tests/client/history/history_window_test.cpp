// "송수신 기록" offscreen: the runs newest first, an unclear run in red with what to do, a run's
// time line, and "자료 보기" closing on the batch of the chosen line.

#include "client/history/history_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

#include "tests/support/test_store/test_store.h"

namespace wardbank {
namespace {

// Drives the "송수신 기록" dialog offscreen over a test store that the fixture fills with transfer
// runs. SetUp creates the QApplication once per process and opens a fresh store in a scratch
// folder named after the current test. `Run` records one run that sent a batch, optionally ending
// it, and adds a matching SendJournal row whose state is "sending" while the send is open. The
// test then reads the dialog's run table, its step list and the batch chosen by "자료 보기".
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static argc and argv outlive the QApplication, which keeps references to them.
        static int argc = 1;
        static char name[] = "test_client_history_windows";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        const QString folder = qEnvironmentVariable("WB_TEST_SCRATCH") + "/" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                               "/";
        // Removing the folder first means each test starts from an empty store, even if an earlier
        // run left files behind.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QString error;
        ASSERT_TRUE(wbtest::OpenTestStore(data_, folder, &error)) << error.toStdString();
    }
    // A run that sent the batch; open: its send is still "sending" in the journal.
    void Run(int aptId, bool open, const QString& ending) {
        TransferRunRecord record(data_);
        // The start minute equals the batch id, so Run(4) starts at 10:04 and Run(5) at 10:05.
        ASSERT_TRUE(record.Begin(QDateTime(QDate(2026, 12, 13), QTime(10, aptId)), "kim@office",
                                 QStringLiteral("송신"), "TCP"));
        record.Step(QDateTime::currentDateTime(),
                    {TRunStepKind::Batch, "digest", std::nullopt, {}, aptId, 3, 30000});
        if (!ending.isEmpty())
            record.Step(QDateTime::currentDateTime(), {TRunStepKind::End, ending});
        QSqlQuery q(data_.Database());
        // IF NOT EXISTS lets a second `Run` in the same test reuse the table; the result of this
        // exec is not checked.
        q.exec(
            "CREATE TABLE IF NOT EXISTS SendJournal (Id INTEGER PRIMARY KEY, AptID INTEGER "
            "NOT NULL, Digest TEXT, Time TEXT NOT NULL, State TEXT NOT NULL)");
        q.prepare(
            "INSERT INTO SendJournal (Id, AptID, Digest, Time, State) VALUES (?, ?, "
            "'digest', '2026-12-13 10:00:00', ?)");
        q.addBindValue(aptId);
        // The batch id is bound both as the row Id and as AptID, so each batch has one journal
        // row.
        q.addBindValue(aptId);
        q.addBindValue(open ? "sending" : "sent");
        ASSERT_TRUE(q.exec());
    }
    TDM1 data_;
};

TEST_F(HistoryWindowTest, RunsNewestFirstTheUnclearInRedAndABatchToShow) {
    Run(4, false, RunEndingText(true, false));
    // With no ending and a journal state of "sending", this run is left open and unclear.
    Run(5, true, {});  // cut short after its document went out
    TfmHistory window(data_);
    window.show();
    QTableWidget* runs = window.Runs();
    ASSERT_EQ(runs->rowCount(), 2);
    // The second run got id 2 and appears at the top.
    EXPECT_EQ(runs->item(0, 0)->text().toInt(), 2);  // the newest first
    EXPECT_TRUE(runs->item(0, 5)->text().startsWith(QStringLiteral("끝나지 않음")));
    // The unclear run's status cell is drawn in a different colour from the finished run's.
    EXPECT_NE(runs->item(0, 5)->foreground().color(), runs->item(1, 5)->foreground().color());
    QListWidget* steps = window.Steps();
    ASSERT_GE(steps->count(), 2);
    // The newest run is selected on open, and its first step line tells the clerk to answer "도착함"
    // or "도착 안 함".
    EXPECT_TRUE(steps->item(0)->text().contains(QStringLiteral("\"도착함\" 또는 \"도착 안 함\"")));

    runs->setCurrentCell(1, 0);
    EXPECT_TRUE(steps->item(0)->text().contains(QStringLiteral("   성공")));
    auto* show = window.findChild<QPushButton*>(QStringLiteral("BtnShowBatch"));
    // "자료 보기" stays disabled until a step naming a batch is chosen.
    EXPECT_FALSE(show->isEnabled());
    steps->setCurrentRow(1);  // "자료번호 4 송신: ..."
    ASSERT_TRUE(show->isEnabled());
    QTest::mouseClick(show, Qt::LeftButton);
    // Clicking it accepts the dialog and records batch 4 from the chosen step line.
    EXPECT_EQ(window.BatchToShow(), 4);
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace wardbank
