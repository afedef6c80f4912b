/*
 * Tests ProcessReceivedFiles, which applies bank documents from the receive folder to the Apt1
 * batches and Apt2 rows of the fixture's store. Each test seeds batches with SentBatch and AddRow,
 * writes a document with WriteDocument, runs Process, and reads the store back through Batch,
 * Column and Scalar. The cases cover how answers are matched to rows, how totals are counted, and
 * which faults skip one block and which refuse the whole document. When a document is refused, it
 * stays in the receive folder and its rows keep State 2 and IcheYebu Z.
 */
#include "client/edi/received_documents.h"

#include <gtest/gtest.h>

#include "tests/client/edi/edi_fixture.h"

namespace wardbank {
namespace {

using wbtest::Ap400Head;
using wbtest::Ap400Row;
using wbtest::Record;
using wbtest::Trailer;

// Collects what the code under test reports through its callbacks: one grid line per applied block
// in lines_, each notice for the office in notes_, and the bank-made summary in summary_.
class ReceivedTest : public wbtest::EdiFixture {
protected:
    // Applies what waits; the grid lines and the notes of this run are kept.
    TReceiveResult Process() {
        // Both vectors are emptied first so they hold only this run; tests that call Process twice
        // check the second run alone.
        lines_.clear();
        notes_.clear();
        // The fixed date 2026-12-14 is the receive date, and the expected strings read it back as
        // Rdate.
        return ProcessReceivedFiles({dm_, messages_, recv_, QDate(2026, 12, 14),
                                     [this](const TEdiInfo& i) { lines_.push_back(i); }, &summary_,
                                     Context().log,
                                     [this](const QString& n) { notes_.push_back(n); }});
    }
    // A batch for institution APT0001, dated 2026-12-13, with State 2 and TotNo 0; once its
    // answers apply, the tests expect State 3 and a TotNo equal to its row count.
    int SentBatch(int aptId) {
        Exec(QStringLiteral("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo) VALUES "
                            "(%1, 'APT0001', '2026-12-13', 2, 0)")
                 .arg(aptId));
        return aptId;
    }
    // Joins eight batch columns with '|' in this order: State, E1TotNo, E1TotMon, E1JunNo,
    // E1SucNo, E1JoNo, TotNo, Rdate. For example, "3|4|77000|1|1|0|4|2026-12-14".
    QString Batch(int aptId) {
        return Scalar(QStringLiteral("SELECT State||'|'||E1TotNo||'|'||E1TotMon||'|'||E1JunNo||'|'"
                                     "||E1SucNo||'|'||E1JoNo||'|'||TotNo||'|'||Rdate FROM Apt1 "
                                     "WHERE AptID = %1")
                          .arg(aptId))
            .toString();
    }
    std::vector<TEdiInfo> lines_;
    std::vector<QString> notes_;
    TBankMadeSummary summary_;
};

// Two blocks, each closed by its own Trailer: batch 3 with four answers and batch 4 with one.
TEST_F(ReceivedTest, ResultsReachTheirRowsAndTotals) {
    SentBatch(3);
    AddRow(3, "101 ", "1203", 10000);  // stored with a trailing blank: still matches
    AddRow(3, "101", "1204", 20000, "35");
    AddRow(3, "101", "1205", 40000, "35");
    SentBatch(4);
    AddRow(4, "102", "1", 5000);
    // The 109/9 answer matches no stored row of batch 3.
    WriteDocument("AP400",
                  Ap400Head("APT0001", "20261213", 3) +
                      Ap400Row("푸른마을", "1단지", "101", "1203", "11", 10000, "Y", "0000") +
                      Ap400Row("푸른마을", "1단지", "101", "1204", "35", 20000, "Y", "0000") +
                      Ap400Row("푸른마을", "1단지", "101", "1205", "35", 40000, "N", "0001") +
                      Ap400Row("푸른마을", "1단지", "109", "9", "13", 7000, "X", "0002") +
                      Trailer() + Ap400Head("APT0001", "20261213", 4) +
                      Ap400Row("푸른마을", "1단지", "102", "1", "11", 5000, "Y", "0000") +
                      Trailer() + "\x1a");  // an old end-of-file mark is no record
    const TReceiveResult result = Process();
    ASSERT_TRUE(result.found);
    ASSERT_FALSE(result.failed) << result.failure.toStdString();
    // 4 rows: one at bank 35 and one elsewhere transferred, "N" and the unmatched "X" not.
    EXPECT_EQ(Batch(3), "3|4|77000|1|1|0|4|2026-12-14");
    EXPECT_EQ(Batch(4), "3|1|5000|0|1|0|1|2026-12-14");
    // The stored Dong keeps its trailing blank. Every row ends in State 3, whatever its result
    // code.
    EXPECT_EQ(Column("SELECT Dong||Ho||':'||IcheYebu||ResultID||State||Rdate FROM Apt2 WHERE "
                     "AptID = 3 ORDER BY Apt2ID"),
              QStringList({"101 1203:Y000032026-12-14", "1011204:Y000032026-12-14",
                           "1011205:N000132026-12-14", "1099:X000232026-12-14"}));
    // The numbers as numbers: each engine writes a whole float in its own way.
    EXPECT_EQ(Scalar("SELECT CAST(DongInt AS INTEGER)||'/'||CAST(HoInt AS INTEGER)||'/'||"
                     "IcheMoney||'/'||BankCode||'/'||IcheDate FROM Apt2 WHERE Dong = '109'")
                  .toString(),
              "109/9/7000/13/2026-12-13");
    // One grid line per applied block; count is the number of answers in that block.
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].count, 4);
    EXPECT_EQ(lines_[1].count, 1);
    EXPECT_EQ(lines_[1].institutionName, QStringLiteral("푸른마을관리사무소"));
    // The document left the receive folder: a second run finds nothing to apply twice.
    EXPECT_TRUE(Files(recv_).isEmpty());
    // The applied document is moved into the Applied subfolder, not deleted.
    EXPECT_EQ(QDir(recv_ + "Applied").entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(Process().found);
    // The totals of batch 3 are the same after the empty second run.
    EXPECT_EQ(Batch(3), "3|4|77000|1|1|0|4|2026-12-14");
}

// Batches 4 and 5 share a send time and 6 does not. Only one header, naming batch 4, appears; the
// rows after its first trailer are expected to go to the next batch of the same send, which is 5,
// never 6.
TEST_F(ReceivedTest, SeveralBatchesOfOneBlockEachGetTheirOwnRows) {
    // Sent together: one "11" for the block, a "33" after each batch's rows.
    for (int id : {4, 5, 6})
        Exec(QStringLiteral("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, SendDate, Stime) "
                            "VALUES (%1, 'APT0001', '2026-12-13', 2, '2026-12-12', '%2')")
                 .arg(id)
                 .arg(id == 6 ? "11:00:00" : "10:00:00"));  // 6 went out in another send
    AddRow(4, "101", "1", 1000);
    AddRow(5, "101", "1", 2000);  // the same place as a row of batch 4
    AddRow(5, "101", "2", 3000);
    AddRow(6, "101", "2", 9000);
    WriteDocument("AP400", Ap400Head("APT0001", "20261213", 4) +
                               Ap400Row("푸른마을", "1단지", "101", "1", "11", 1000, "Y", "0000") +
                               Trailer() +
                               Ap400Row("푸른마을", "1단지", "101", "1", "11", 2000, "X", "0001") +
                               Ap400Row("푸른마을", "1단지", "101", "2", "11", 3000, "Y", "0000") +
                               Trailer());
    ASSERT_FALSE(Process().failed);
    EXPECT_EQ(Column("SELECT AptID||':'||IcheYebu||State FROM Apt2 ORDER BY Apt2ID"),
              QStringList({"4:Y3", "5:X3", "5:Y3", "6:Z2"}));
    EXPECT_EQ(Batch(4), "3|1|1000|0|1|0|1|2026-12-14");
    // E1TotMon 5000 = 2000 + 3000; E1SucNo is 1 because only the 3000 answer is a Y.
    EXPECT_EQ(Batch(5), "3|2|5000|0|1|0|2|2026-12-14");
    EXPECT_EQ(Scalar("SELECT State FROM Apt1 WHERE AptID = 6").toInt(), 2);
    ASSERT_EQ(lines_.size(), 2u);
    // The second grid line belongs to the headerless block of two answers.
    EXPECT_EQ(lines_[1].count, 2);
}

// Runs once with each order of results, so a match cannot depend on the first answer being Y.
TEST_F(ReceivedTest, TwoRowsOfOneHouseholdEachTakeTheirOwnAnswer) {
    // A household copied within its batch: the answers go to its rows in index order, each
    // row once; a third answer for the place becomes a row of its own.
    for (const auto& [first, second] : {std::pair{"Y", "N"}, std::pair{"N", "Y"}}) {
        // Both tables are emptied at the top of each pass, so the second pass starts from the same
        // two rows.
        Exec("DELETE FROM Apt2");
        Exec("DELETE FROM Apt1");
        SentBatch(3);
        AddRow(3, "101", "1203", 10000, "35");
        AddRow(3, "101", "1203", 25000, "35");
        WriteDocument(
            "AP400",
            Ap400Head("APT0001", "20261213", 3) +
                Ap400Row("푸른마을", "1단지", "101", "1203", "35", 10000, first, "0000") +
                Ap400Row("푸른마을", "1단지", "101 ", "1203", "35", 25000, second, "0001") +
                Ap400Row("푸른마을", "1단지", "101", "1203", "35", 7000, "Y", "0002") + Trailer());
        const TReceiveResult result = Process();
        ASSERT_FALSE(result.failed) << result.failure.toStdString();
        EXPECT_EQ(Column("SELECT IcheMoney||':'||IcheYebu||ResultID||State FROM Apt2 ORDER BY "
                         "Apt2ID"),
                  QStringList({QStringLiteral("10000:") + first + "00003",
                               QStringLiteral("25000:") + second + "00013",
                               QStringLiteral("7000:Y00023")}));
        // Each amount counted once: all three rows, the transferred ones at bank 35.
        const qint64 transferred = 7000 + (first[0] == 'Y' ? 10000 : 25000);
        // E1TotMon 42000 = 10000 + 25000 + 7000. E1JunNo 2 counts the two Y answers at bank 35 in
        // both orders.
        EXPECT_EQ(Batch(3), QStringLiteral("3|3|42000|2|0|0|3|2026-12-14"));
        EXPECT_EQ(Scalar("SELECT E1JunMon FROM Apt1 WHERE AptID = 3").toLongLong(), transferred);
    }
}

TEST_F(ReceivedTest, AStoreThatCannotBeReadStopsTheDocumentInsteadOfSkippingOrDoubling) {
    // Reads made to fail the way a damaged or locked store fails: the institution look-up of a
    // block, then the rows of its batch. Neither may read as "not registered" or "no rows".
    SentBatch(3);
    AddRow(3, "101", "1", 10000);
    const std::string document =
        Ap400Head("APT0001", "20261213", 3) +
        Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "Y", "0000") + Trailer();
    // Each case names a table and the column whose reads BreakReads makes fail.
    struct Case {
        const char* table;
        const char* brokenColumn;
    } cases[] = {{"UserCode", "Name"}, {"Apt2", "AptName"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Written again each pass; the kept file from the last pass is simply replaced.
        WriteDocument("AP400", document);
        BreakReads(c.table, c.brokenColumn);
        const TReceiveResult result = Process();
        EXPECT_TRUE(result.failed);
        EXPECT_TRUE(result.failure.contains(BrokenReadWords())) << result.failure.toStdString();
        // Reads are repaired before the checks, so the checks below can read the store.
        RepairReads(c.table);
        EXPECT_EQ(Column("SELECT IcheYebu||State FROM Apt2"), QStringList({"Z2"}));
        EXPECT_EQ(Scalar("SELECT State FROM Apt1 WHERE AptID = 3").toInt(), 2);
        EXPECT_EQ(Files(recv_), QStringList({"AP400"}));  // kept for the next run
        EXPECT_TRUE(lines_.empty());
    }
    // Once the store reads again, the same document applies.
    ASSERT_FALSE(Process().failed);
    EXPECT_EQ(Column("SELECT IcheYebu||State FROM Apt2"), QStringList({"Y3"}));
}

TEST_F(ReceivedTest, ASkippedBlockIsToldAndItsBadFieldsDoNotStopTheDocument) {
    SentBatch(3);
    AddRow(3, "101", "1", 10000);
    // The header of a block from an institution that is not registered, with a date that does not
    // parse.
    std::string foreign = Ap400Head("OTHER01", "2026-1-3", 3);  // its date is no date
    // Offset 94, four bytes wide, is the batch number field of this header; letters put there do
    // not parse as a number.
    foreign.replace(94, 4, "ABCD");                             // nor its batch number
    WriteDocument("AP400", foreign +
                               Ap400Row("남의마을", "1단지", "1", "1", "11", 500, "Y", "0000") +
                               Ap400Row("남의마을", "1단지", "1", "2", "11", 500, "Y", "0000") +
                               Trailer() + Ap400Head("APT0001", "20261213", 3) +
                               Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "Y", "0000") +
                               Trailer());
    const TReceiveResult result = Process();
    ASSERT_FALSE(result.failed) << result.failure.toStdString();
    EXPECT_EQ(Column("SELECT IcheYebu||State FROM Apt2"), QStringList({"Y3"}));
    // The message carries the institution and the two rows of the skipped block, written as "2건".
    const QString said = SkippedBlockMessage("AP400", {QStringLiteral("OTHER01"), 2});
    EXPECT_TRUE(said.contains("OTHER01") && said.contains(QStringLiteral("2건")));
    // Exactly one note: the skipped block. The applied block adds none.
    EXPECT_EQ(notes_, std::vector<QString>{said});
    // The same message is also written to the log, prefixed with "[에러] ".
    EXPECT_TRUE(log_.contains(QStringLiteral("[에러] ") + said)) << log_.join('\n').toStdString();
    // Only the APT0001 block yields a grid line.
    ASSERT_EQ(lines_.size(), 1u);
}

TEST_F(ReceivedTest, ACutDateIsAnErrorNotTheYear1990) {
    SentBatch(3);
    AddRow(3, "101", "1", 10000);
    // "2026121" is one digit short. It must fail the run rather than become a default date; the
    // bank-made test shows "00000000" turning into 1990-01-01.
    WriteDocument("AP400", Ap400Head("APT0001", "2026121", 3) +
                               Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "Y", "0000") +
                               Trailer());
    const TReceiveResult result = Process();
    EXPECT_TRUE(result.failed);
    // Nothing applied: the row keeps Z, and the file stays for another try.
    EXPECT_EQ(Column("SELECT IcheYebu FROM Apt2"), QStringList({"Z"}));
    EXPECT_EQ(Files(recv_), QStringList({"AP400"}));
}

TEST_F(ReceivedTest, OnlyDocumentsNamedForTheInstitutionsAreTakenWhenPresent) {
    // Only a header and a trailer, for an institution that does not exist.
    WriteDocument("AP400", Ap400Head("NOBODY", "20261213", 1) + Trailer());
    WriteDocument("AP200", Record({{0, "33"}, {9, "0000000"}, {16, "0"}}));
    WriteDocument("EDIBATCH", "<<NEHEAD>> an unsplit batch");
    WriteDocument("STRAY", "hello");
    // With an AP400 present, only that file is taken, even though its block applies nothing; the
    // other three stay.
    Process();
    EXPECT_EQ(Files(recv_), QStringList({"AP200", "EDIBATCH", "STRAY"}));
    // Without a file of a receive-document name, every file is taken; one that is no
    // document of this program stays where it is, named, never moved aside unread.
    const TReceiveResult result = Process();
    // An unsplit batch is left for the library, which splits it at the next receive.
    EXPECT_FALSE(result.failed);
    // AP200 here holds only an empty trailer, so it is taken and leaves the folder.
    EXPECT_EQ(result.unknown, QStringList({"STRAY"}));
    EXPECT_TRUE(result.unsplitBatch);
    EXPECT_EQ(Files(recv_), QStringList({"EDIBATCH", "STRAY"}));
    EXPECT_EQ(notes_, std::vector<QString>{UnknownDocumentMessage("STRAY")});
}

TEST_F(ReceivedTest, UnknownInstitutionAndForeignBatchAreSkippedNeverMisapplied) {
    SentBatch(3);
    AddRow(3, "101", "1", 10000);
    // Batch 1234 belongs to APT0009, not to APT0001.
    Exec(
        "INSERT INTO Apt1 (AptID, GiganID, IcheDate, State) VALUES (1234, 'APT0009', "
        "'2026-12-13', 2)");
    WriteDocument("AP400", Ap400Head("OTHER", "20261213", 3) +  // not registered: skipped silently
                               Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "X", "0001") +
                               Trailer() +
                               // A batch number that names another institution's batch (a
                               // five-digit number cut to four): the results must not land there.
                               Ap400Head("APT0001", "20261213", 1234) +
                               Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "X", "0001") +
                               Trailer());
    const TReceiveResult result = Process();
    EXPECT_FALSE(result.failed);
    // Both skipped blocks are in the log, the foreign batch with its number and rows.
    const QString foreign = SkippedBlockMessage("AP400", {"APT0001", 1, 1234, "2026-12-13"});
    // The message for a block whose batch number names another institution's batch begins with
    // "Recv FALSE".
    EXPECT_TRUE(foreign.startsWith(QStringLiteral("Recv FALSE")));
    EXPECT_TRUE(log_.contains(QStringLiteral("[에러] ") + foreign))
        << log_.join('\n').toStdString();
    EXPECT_TRUE(log_.contains(QStringLiteral("[에러] ") +
                              SkippedBlockMessage("AP400", {QStringLiteral("OTHER"), 1})));
    // Still the one seeded row, untouched; neither block added or changed a row.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt2").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT IcheYebu FROM Apt2").toString(), "Z");
    EXPECT_TRUE(lines_.empty());
}

TEST_F(ReceivedTest, ABrokenRecordLeavesTheWholeFileUnappliedAndInPlace) {
    SentBatch(3);
    AddRow(3, "101", "1", 10000);
    SentBatch(4);
    AddRow(4, "101", "2", 10000);
    // This row is valid until offset 79: its seven-byte amount field is overwritten with a value
    // that holds a comma.
    std::string broken = Ap400Row("푸른마을", "1단지", "101", "2", "11", 10000, "Y", "0000");
    broken.replace(79, 7, "12,3456");
    WriteDocument("AP400", Ap400Head("APT0001", "20261213", 3) +
                               Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "Y", "0000") +
                               Trailer() + Ap400Head("APT0001", "20261213", 4) + broken +
                               Trailer());
    const TReceiveResult result = Process();
    EXPECT_TRUE(result.failed);
    // The failure text quotes the bad field.
    EXPECT_TRUE(result.failure.contains("12,3456")) << result.failure.toStdString();
    // The valid first block was not applied either: both batches keep State 2.
    EXPECT_EQ(Column("SELECT State FROM Apt1 ORDER BY AptID"), QStringList({"2", "2"}));
    EXPECT_EQ(Column("SELECT IcheYebu FROM Apt2"), QStringList({"Z", "Z"}));
    EXPECT_EQ(Files(recv_), QStringList({"AP400"}));  // kept for another try
    EXPECT_TRUE(lines_.empty());
}

TEST_F(ReceivedTest, ABankMadeDocumentThatIsUndoneShowsNoSummary) {
    // Setting APIN to AP400 for every institution makes the AP200 below a bank-made document
    // rather than an answer file.
    Exec("UPDATE UserCode SET APIN = 'AP400'");
    WriteDocument("AP200",
                  Record({{0, "11"}, {2, "APT0001"}, {12, "35"}, {16, "351"}, {38, "20261220"}}) +
                      Record({{0, "22"}, {2, "00001"}, {7, "35"}, {79, "0001000"}}) +
                      Record({{0, "33"}, {9, "0000001"}, {16, "1000"}}) +
                      Record({{0, "22"}, {2, "00002"}, {7, "35"}, {79, "12,3456"}}));
    // Cleared so that any value read here comes from this run.
    summary_ = {};
    EXPECT_TRUE(Process().failed);
    EXPECT_EQ(summary_.rows, 0);  // nothing was stored, so nothing is announced
    // No bank-made batch was stored from the valid block.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt1").toInt(), 0);
}

TEST_F(ReceivedTest, ADocumentCutShortOrWithoutItsTrailerIsRefusedWhole) {
    SentBatch(3);
    AddRow(3, "101", "1", 10000);
    AddRow(3, "101", "2", 20000);
    const std::string head = Ap400Head("APT0001", "20261213", 3) +
                             Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "Y", "0000");
    const std::string second = Ap400Row("푸른마을", "1단지", "101", "2", "11", 20000, "Y", "0000");
    struct Case {
        const char* name;
        std::string document;
        const char* said;
    } cases[] = {
        {"cut inside a record", head + second.substr(0, 60), "3번째 레코드(22)"},
        {"no trailer", head + second, "합계 레코드(33)가 없습니다"},
        {"no record at all", "<html>Service Unavailable</html>\r\n", "읽을 수 있는 레코드"},
        {"a date of seven digits", Ap400Head("APT0001", "2026121", 3) + Trailer(),
         "1번째 레코드(11)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDocument("AP400", c.document);
        const TReceiveResult result = Process();
        EXPECT_TRUE(result.failed);
        EXPECT_TRUE(result.failure.contains(QString::fromUtf8(c.said)))
            << result.failure.toStdString();
        // Both seeded rows keep Z2 in every case.
        EXPECT_EQ(Column("SELECT IcheYebu||State FROM Apt2"), QStringList({"Z2", "Z2"}));
        EXPECT_EQ(Scalar("SELECT State FROM Apt1").toInt(), 2);
        EXPECT_EQ(Files(recv_), QStringList({"AP400"}));  // kept for another try
        EXPECT_TRUE(lines_.empty());
    }
}

TEST_F(ReceivedTest, LinesEndingInLineFeedAloneAreReadAsRecords) {
    SentBatch(3);
    AddRow(3, "101", "1", 10000);
    std::string document = Ap400Head("APT0001", "20261213", 3) +
                           Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "Y", "0000") +
                           Trailer();
    // Each pass erases the CR of the first CRLF left, so the search ends once no pair remains.
    for (std::size_t at; (at = document.find("\r\n")) != std::string::npos;)
        document.erase(at, 1);
    WriteDocument("AP400", document);
    ASSERT_FALSE(Process().failed);
    EXPECT_EQ(Column("SELECT IcheYebu||State FROM Apt2"), QStringList({"Y3"}));
}

TEST_F(ReceivedTest, AnswersTheOfficeMustNoticeAreAppliedAndTold) {
    // A batch the office never marked as sent, and an answer with another amount than sent.
    Exec(
        "INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo) VALUES (3, 'APT0001', "
        "'2026-12-13', 1, 0)");
    // The extra arguments store these rows at bank 11, dated 2026-12-13, with State 1, matching
    // their batch that was never marked as sent.
    AddRow(3, "101", "1", 10000, "11", "2026-12-13", 1);
    AddRow(3, "101", "2", 20000, "11", "2026-12-13", 1);
    WriteDocument("AP400", Ap400Head("APT0001", "20261213", 3) +
                               Ap400Row("푸른마을", "1단지", "101", "1", "11", 10000, "Y", "0000") +
                               Ap400Row("푸른마을", "1단지", "101", "2", "11", 25000, "Y", "0000") +
                               Trailer());
    // Both unusual answers are still applied; they are told to the office, not refused.
    const TReceiveResult result = Process();
    ASSERT_FALSE(result.failed) << result.failure.toStdString();
    EXPECT_EQ(Column("SELECT IcheYebu||State FROM Apt2"), QStringList({"Y3", "Y3"}));
    // One note carries both findings: the batch not marked as sent and the changed amount.
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_TRUE(notes_[0].contains(QStringLiteral("2건"))) << notes_[0].toStdString();
    EXPECT_TRUE(notes_[0].contains(QStringLiteral("송신완료로 기록되지 않은")));
    // The changed household is named by dong and ho, with the answered 25,000 and the sent 20,000.
    EXPECT_TRUE(notes_[0].contains(QStringLiteral("101동 2호")) &&
                notes_[0].contains(QStringLiteral("25,000원")) &&
                notes_[0].contains(QStringLiteral("20,000원")));
    // Two log lines name batch 3, one for each finding.
    EXPECT_EQ(log_.filter(QStringLiteral("자료번호 3")).size(), 2);
}

TEST_F(ReceivedTest, BankMadeDocumentsBecomeReadyBatches) {
    Exec("UPDATE UserCode SET APIN = 'AP400'");
    // The first block is APT0001 with two households and a trailer of 75000. The second is APT0777
    // with no rows and a zero trailer. Its header date "00000000" holds no date.
    const std::string ap200 = Record({{0, "11"},
                                      {2, "APT0001"},
                                      {12, "35"},
                                      {16, "351-22-0099999"},
                                      {38, "00000000"},
                                      {94, "4321"}}) +
                              Record({{0, "22"},
                                      {2, "00001"},
                                      {7, "35"},
                                      {9, "351-01-000001"},
                                      {23, "새마을"},
                                      {39, "2단지"},
                                      {49, "201"},
                                      {59, "101"},
                                      {69, "정수납"},
                                      {79, "0030000"}}) +
                              Record({{0, "22"},
                                      {2, "00002"},
                                      {7, "35"},
                                      {9, "351-01-000002"},
                                      {23, "새마을"},
                                      {39, "2단지"},
                                      {49, "201"},
                                      {59, "102"},
                                      {69, "한가람"},
                                      {79, "0045000"}}) +
                              Record({{0, "33"}, {9, "0000002"}, {16, "        75000"}}) +
                              Record({{0, "11"},
                                      {2, "APT0777"},
                                      {12, "35"},
                                      {16, "351-77-0000777"},
                                      {38, "20261220"},
                                      {94, "9999"}}) +
                              Record({{0, "33"}, {9, "0000000"}, {16, "0000000000000"}});
    WriteDocument("AP200", ap200);
    ASSERT_FALSE(Process().failed);
    EXPECT_EQ(summary_.rows, 0);  // the last trailer counts
    // The all-zero date is stored as 1990-01-01. Each batch gets State 1 and the fixed Bigo text.
    // TotMoney 75000 = 30000 + 45000; APT0777 gets 0 and 0.
    EXPECT_EQ(Column("SELECT GiganID||'|'||BankCode||'|'||MoBankNo||'|'||IcheDate||'|'||Pass||'|'"
                     "||State||'|'||Bigo||'|'||TotNo||'|'||TotMoney FROM Apt1 ORDER BY AptID"),
              QStringList({QStringLiteral("APT0001|35|351-22-0099999|1990-01-01|4321|1|은행에서 "
                                          "작성된 이체자료|2|75000"),
                           QStringLiteral("APT0777|35|351-77-0000777|2026-12-20|9999|1|은행에서 "
                                          "작성된 이체자료|0|0")}));
    // The new rows wait with IcheYebu Z and State 1. They carry the payer name from offset 69 and
    // their batch's date.
    EXPECT_EQ(Column("SELECT DataNo||'|'||IcheYebu||State||'|'||TRIM(Bigo)||'|'||IcheDate FROM "
                     "Apt2 ORDER BY Apt2ID"),
              QStringList({QStringLiteral("1|Z1|정수납|1990-01-01"),
                           QStringLiteral("2|Z1|한가람|1990-01-01")}));
    // The known institution gets the new account; the unknown one is registered.
    EXPECT_EQ(Column("SELECT APID||'|'||BankNoApt||'|'||APIN||APOUT||APBCODE FROM UserCode "
                     "ORDER BY Rec"),
              QStringList({"APT0001|351-22-0099999|AP400AP300NRB0000",
                           "APT0777|351-77-0000777|AP400AP300NRB0000"}));
}

}  // namespace
}  // namespace wardbank
