// The record of transfer runs on the client's tables: steps come back in the order written,
// the newest run first; a run cut short tells the last step it reached.

#include "client/history/run_record.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>

#include "client/history/run_report.h"
#include "tests/support/test_store/test_store.h"

namespace wardbank {
namespace {

// Writes transfer runs through `TransferRunRecord` into a test store and reads them back as
// summary lines and timelines. SetUp creates a QCoreApplication once per process and opens a fresh
// store per test; `Exec` asserts that each SQL statement succeeds. A run is begun, then given
// steps with their own times, and the readers (`RecentRuns`, `RunSummaryLine`, `RunTimeline`,
// `RunLeftUnclear`, `FindRun`) work only from what was stored.
class RunRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_client_history";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString folder = qEnvironmentVariable("WB_TEST_SCRATCH") + "/" + info->name() + "/";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QString error;
        ASSERT_TRUE(wbtest::OpenTestStore(data_, folder, &error)) << error.toStdString();
    }
    void Exec(const QString& sql) {
        QSqlQuery q(data_.Database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Every step time is derived from this one instant, so the timeline's times can be checked
    // exactly: +1 s gives 10:00:06.
    const QDateTime at_{QDate(2026, 12, 13), QTime(10, 0, 5)};
    TDM1 data_;
};

TEST_F(RunRecordTest, AFinishedRunTellsWhatWentOutWhatCameBackAndWhoWasRefused) {
    // Two households of batch 7: one succeeded with 0000, the other was refused with 0001 and must
    // appear named in the timeline.
    Exec(
        "INSERT INTO Apt2 (AptID, Dong, Ho, Bigo, IcheMoney, IcheYebu, ResultID, State) VALUES "
        "(7, '101', '1203', '김철수', 10000, 'Y', '0000', 3), (7, '102', '101', '정하준', "
        "125000, 'N', '0001', 3)");
    TransferRunRecord record(data_);
    ASSERT_TRUE(record.Begin(at_, "kim@office-2", QStringLiteral("송수신"), "TCP"));
    // The digest has 14 characters; the timeline shows only the first 12, "b5ce9138f6ad".
    record.Step(at_, {TRunStepKind::Batch, "b5ce9138f6ad00", std::nullopt, {}, 7, 2, 135000});
    record.Step(at_.addSecs(1), {TRunStepKind::Library, {}, TCodeList::Send, "1"});
    record.Step(at_.addSecs(2), {TRunStepKind::Applied,
                                 QStringLiteral("관리사무소 AP400"),
                                 std::nullopt,
                                 {},
                                 0,
                                 2,
                                 135000});
    record.Step(at_.addSecs(2), {TRunStepKind::End, RunEndingText(true, false)});

    const std::vector<TRunSummary> runs = RecentRuns(data_, 5);
    ASSERT_EQ(runs.size(), 1u);
    // The summary is tab-separated: the run id, start time, user, kind, channel, result, and the
    // totals taken from the batch and applied steps.
    EXPECT_EQ(RunSummaryLine(data_, runs[0]),
              QStringLiteral("%1\t2026-12-13 10:00:05\tkim@office-2\t송수신\tTCP\t성공\t송신 1묶음 "
                             "2건 135,000원, 결과 반영 2건")
                  .arg(record.RunId()));
    const QStringList timeline = RunTimeline(data_, runs[0]);
    ASSERT_EQ(timeline.size(), 6) << timeline.join('\n').toStdString();
    EXPECT_EQ(timeline[1],
              QStringLiteral("10:00:05 자료번호 7 송신: 2건 135,000원 (문서 b5ce9138f6ad)"));
    EXPECT_TRUE(timeline[2].startsWith(QStringLiteral("10:00:06 송신 결과 1: 자료를 보냈습니다.")));
    EXPECT_EQ(timeline[4], QStringLiteral("10:00:07 끝: 성공"));
    // The refused household, named, with the bank's reason and what to do.
    EXPECT_TRUE(
        timeline[5].startsWith(QStringLiteral("자료번호 7 102동 101호 정하준 125,000원 불능: "
                                              "은행 결과코드 0001: 잔액이 모자라")))
        << timeline[5].toStdString();
}

TEST_F(RunRecordTest, RunsComeNewestFirstAndACutRunTellsItsLastStep) {
    // Three runs one second apart, each with a single status step and no end, so each is left
    // unfinished.
    for (int i = 0; i < 3; ++i) {
        TransferRunRecord record(data_);
        ASSERT_TRUE(record.Begin(at_.addSecs(i), "kim@office-2", QStringLiteral("수신"), "모뎀"));
        record.Step(at_.addSecs(i), {TRunStepKind::Status, QStringLiteral("단계 %1").arg(i)});
    }
    // The limit 2 keeps only the two newest of the three runs.
    const std::vector<TRunSummary> runs = RecentRuns(data_, 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_GT(runs[0].runId, runs[1].runId);
    // An unfinished run names its last step, here "단계 2" of the newest run.
    EXPECT_TRUE(
        RunSummaryLine(data_, runs[0]).contains(QStringLiteral("끝나지 않음 (마지막: 단계 2)")));
    // Nothing of it went out: no words about the bank.
    EXPECT_FALSE(RunLeftUnclear(data_, runs[0]));
    // An id past every stored run finds nothing.
    EXPECT_FALSE(FindRun(data_, runs[0].runId + 100));
}

}  // namespace
}  // namespace wardbank
