/*
 * Checks BuildSendDocuments against a store the fixture prepares. Helpers insert batches into Apt1
 * and their rows into Apt2, then Build runs the builder for institution APT0001 at a fixed time
 * and collects each info line it reports. Each test compares the outcome, the Ap3001 document in
 * the send folder, how rows were renumbered and redated, the send stamp on Apt1, and the collected
 * lines. Failed builds must leave no file, no stamp, no renumbering and no lines.
 */
#include "client/edi/send_builder.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "tests/client/edi/edi_fixture.h"

namespace wardbank {
namespace {

class SendBuilderTest : public wbtest::EdiFixture {
protected:
    // Clears the collected lines first so they hold only this build's reports; the fixed time is
    // what later shows as SendDate 2026-12-12 and Stime 10:30:05.
    TBuildResult Build() {
        lines_.clear();
        return BuildSendDocuments({dm_, send_, QStringLiteral("APT0001"),
                                   QDateTime(QDate(2026, 12, 12), QTime(10, 30, 5)),
                                   [this](const TEdiInfo& i) { lines_.push_back(i); }});
    }
    // State 1, the default, is the only state these tests see taken; 0 and 2 are skipped. Values
    // are spliced into the SQL text, so they must not contain quotes.
    void Batch(int aptId, const QString& gigan, const QString& date, const QString& account,
               int state = 1) {
        Exec(QStringLiteral("INSERT INTO Apt1 (AptID, GiganID, IcheDate, MoBankNo, State) "
                            "VALUES (%1, '%2', '%3', '%4', %5)")
                 .arg(aptId)
                 .arg(gigan, date, account)
                 .arg(state));
    }
    // Every row starts dated 2026-01-01; a successful build rewrites IcheDate to its batch's date
    // and renumbers DataNo, which may be passed null.
    void Row(int aptId, QVariant dataNo, const QString& bank, const QString& bankNo,
             const QString& aptName, const QString& dong, const QString& ho, const QString& payer,
             qint64 money) {
        QSqlQuery q(dm_.Database());
        q.prepare(
            "INSERT INTO Apt2 (AptID, DataNo, BankCode, BankNo, AptName, DanJi, Dong, Ho, "
            "NabBuName, IcheMoney, IcheDate, State) VALUES (?,?,?,?,?,'1단지',?,?,?,?,"
            "'2026-01-01',1)");
        for (const QVariant& v :
             QVariantList{aptId, dataNo, bank, bankNo, aptName, dong, ho, payer, money})
            q.addBindValue(v);
        // Inside a void helper, a failing ASSERT_TRUE returns only from this helper, not from the
        // calling test.
        ASSERT_TRUE(q.exec());
    }
    QByteArray Document() { return wbtest::ReadAll(send_ + "Ap3001"); }
    std::vector<TEdiInfo> lines_;
};

TEST_F(SendBuilderTest, NothingReadyWritesNoFile) {
    // The only batch is in state 0, so nothing is ready.
    Batch(4, "APT0001", "2026-12-13", "1", 0);
    EXPECT_EQ(Build().outcome, TBuildOutcome::NothingReady);
    EXPECT_TRUE(Files(send_).isEmpty());
}

TEST_F(SendBuilderTest, AStoreThatCannotBeReadIsAFailureNeverNothingOrABlankAccount) {
    Batch(4, "APT0001", "2026-12-13", "123-45-678901");
    Row(4, 1, "11", "123-45-678901", "푸른마을", "101", "1203", "홍길동", 10000);
    // The ready batches cannot be read, then the collection account cannot.
    for (const char* column : {"GiganID", "MoBankNo"}) {
        SCOPED_TRACE(column);
        BreakReads("Apt1", column);
        // Reads are repaired before checking, so a failed expectation cannot leave the next pass
        // or the final build on a broken store.
        const TBuildResult built = Build();
        RepairReads("Apt1");
        EXPECT_EQ(built.outcome, TBuildOutcome::Failed);
        EXPECT_TRUE(built.failure.contains(BrokenReadWords())) << built.failure.toStdString();
        EXPECT_TRUE(Files(send_).isEmpty());
        EXPECT_TRUE(lines_.empty());
        EXPECT_TRUE(Scalar("SELECT SendDate FROM Apt1 WHERE AptID = 4").isNull());
    }
    // The same data builds once readable, so each failure above came from the broken read alone.
    EXPECT_EQ(Build().outcome, TBuildOutcome::Built);
}

TEST_F(SendBuilderTest, TwoBatchesOfOneBlockAreWrittenByteForByte) {
    Batch(5, "APT0001", "2026-12-13", "999-99-999999");
    Batch(4, "APT0001", "2026-12-13", "123-45-678901");
    Row(4, 17, "11", "123-45-678901", "푸른마을", "101", "1203", "홍길동", 1234567);
    Row(4, QVariant(), "11", "123-45-678901", "푸른마을", "101", "1204", "김철수", 50000);
    Row(5, 5, "12", "123456-78-90123", "A푸른마을아파트단", "102", "301", "이영희", 10000);
    Row(5, 6, "12", "123456-78-90123", "푸른마을", "102", "302", "박", 20000);
    Row(5, 7, "12", "123456-78-90123", "푸른마을", "102", "303", "최", 30000);
    Batch(6, "APT0001", "2026-12-13", "1", 2);  // already sent: not taken

    // Batch 5 was inserted first but comes second, so order is by AptID. Batch 4 sums 1234567 +
    // 50000 = 1284567 over 2 rows; DataNo 17, null, 5, 6, 7 become 1 to 5 across the block, and
    // the batches get their own numbers 1 and 2.
    const TBuildResult built = Build();
    ASSERT_EQ(built.outcome, TBuildOutcome::Built) << built.failure.toStdString();
    EXPECT_EQ(Document(),
              wbtest::ReadAll(WB_SOURCE_DIR "/tests/data/client/edi/ap3001_two_batches"));
    EXPECT_EQ(Column("SELECT AptID||':'||DataNo||':'||IcheDate FROM Apt2 ORDER BY Apt2ID"),
              QStringList({"4:1:2026-12-13", "4:2:2026-12-13", "5:3:2026-12-13", "5:4:2026-12-13",
                           "5:5:2026-12-13"}));
    EXPECT_EQ(Column("SELECT AptID||':'||DataNo||':'||SendDate||' '||Stime||':'||State FROM Apt1 "
                     "WHERE State = 1 ORDER BY AptID"),
              QStringList({"4:1:2026-12-12 10:30:05:1", "5:2:2026-12-12 10:30:05:1"}));
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].count, 2);
    EXPECT_EQ(lines_[0].amount, 1284567);
    EXPECT_EQ(lines_[1].count, 3);
    EXPECT_EQ(lines_[1].institutionName, QStringLiteral("푸른마을관리사무소"));
    EXPECT_EQ(lines_[1].fileName, "AP300");
    EXPECT_EQ(built.batches, (std::vector<int>{4, 5}));
}

TEST_F(SendBuilderTest, BlocksPerInstitutionAndWideBatchNumbers) {
    Exec(
        "INSERT INTO UserCode (Name, APID, APOUT, APBCODE) VALUES ('둘째', 'APT0002', 'AP300', "
        "'NRB0000')");
    Batch(12345, "APT0002", "2026-12-13", "1");
    Batch(7, "APT0001", "2026-12-14", "1");
    Row(12345, 9, "11", "1", "가", "1", "1", "가", 100);
    Row(7, 9, "11", "1", "나", "1", "1", "나", 200);
    // The expected size is a 63-byte header and six 100-byte records; the second block starts at
    // 63 + 300. Both rows get DataNo 1 because numbering starts over in each block, unlike the
    // single block above.
    ASSERT_EQ(Build().outcome, TBuildOutcome::Built);
    const QByteArray doc = Document();
    // Header, then the block of APT0001 (first in code order), then APT0002.
    ASSERT_EQ(doc.size(), 63 + 6 * 100);
    EXPECT_EQ(doc.mid(63 + 2, 10), "APT0001   ");
    EXPECT_EQ(doc.mid(63 + 300 + 94, 4), "1234");  // five digits do not fit the field
    EXPECT_EQ(Column("SELECT DataNo FROM Apt2 ORDER BY AptID"), QStringList({"1", "1"}));
}

TEST_F(SendBuilderTest, AnAmountTooWideForItsFieldStopsTheWholeBuild) {
    Batch(4, "APT0001", "2026-12-13", "1");
    Row(4, 3, "11", "1", "가", "1", "1", "가", 500);
    Row(4, 4, "11", "1", "가", "1", "2", "가", 12345678);  // would be sent as 1234567
    // Eight digits against a seven-digit field: the build fails before anything is written, so the
    // rows keep DataNo 3 and 4, no batch is stamped and no line is reported.
    const TBuildResult built = Build();
    EXPECT_EQ(built.outcome, TBuildOutcome::Failed);
    EXPECT_TRUE(built.failure.contains("12345678")) << built.failure.toStdString();
    EXPECT_TRUE(Files(send_).isEmpty());
    EXPECT_EQ(Column("SELECT DataNo FROM Apt2 ORDER BY Apt2ID"), QStringList({"3", "4"}));
    EXPECT_TRUE(Scalar("SELECT SendDate FROM Apt1").isNull());
    EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace wardbank
