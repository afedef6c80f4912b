/*
 * Tests result-list parsing and the logic behind the list dialog without any window. Records come
 * from the fixture's Record writer: ParseResultRecord turns one record into a ResultRow of display
 * strings, and ReadResultList calls back once for each 90-byte piece of a file. ResultTotals
 * counts statuses for TotalsText, and DateLineText formats a local date-time. CResultListDlg ties
 * these together: Load reads the file for its kind, fills Rows, TotalsLine and DateLine, and
 * reports a missing file through the RecordingView's message box, while FetchSelected and FetchAll
 * run the callback and load again.
 */
#include "keelbox/results/result_list.h"

#include <gtest/gtest.h>

#include <chrono>

#include "keelbox/frame/recording_view.h"
#include "keelbox/results/result_list_dlg.h"
#include "tests/keelbox/results/results_fixture.h"

namespace keelbox::testing {
namespace {

using Kind = RecordingView::Kind;

// Every field carries a second word after a blank, to show that each column is cut at its first
// blank.
TEST(ResultRecordTest, ColumnsOfARecord) {
    RecordFields f;
    f.document = "AP300 X";
    f.partner = "BANK001 Y";
    f.receptions = "12 3";
    f.size = "987 6";
    ResultRow row = ParseResultRecord(Record(f));
    EXPECT_EQ(row.statusText, "기수신");
    EXPECT_EQ(row.status, RecordStatus::Fetched);
    EXPECT_EQ(row.documentName, "AP300");  // cut at the first blank
    EXPECT_EQ(row.form, "텍스트");
    EXPECT_EQ(row.partnerId, "BANK001");
    // Both times are ten digits split into two-character parts and joined as yy/mm/dd-hh:mm.
    EXPECT_EQ(row.sendTime, "20/07/30-14:15");
    EXPECT_EQ(row.receiveTime, "20/07/30-15:30");
    EXPECT_EQ(row.receptions, "12");
    EXPECT_EQ(row.fileSize, "987");
    EXPECT_EQ(row.errorText, "");
}

// Status comes from the error text and the reception count; form is text only when the form field
// holds the whole text word.
TEST(ResultRecordTest, StatusAndForm) {
    struct Case {
        RecordFields fields;
        RecordStatus status;
        std::string statusText, form, error;
    };
    RecordFields binary;
    binary.form = "BINARY";
    RecordFields textWord;
    // The first character alone does not match the text word, so the form reads as binary.
    textWord.form = Cp("텍");  // one character of the two is not enough
    RecordFields failedNotFetched = Failed("HOST ERROR 12");
    // An error text makes the record failed even though its reception count is 0.
    failedNotFetched.receptions = "0";
    const Case cases[] = {
        {Fetched(), RecordStatus::Fetched, "기수신", "텍스트", ""},
        {NotFetched(), RecordStatus::NotFetched, "미수신", "텍스트", ""},
        {failedNotFetched, RecordStatus::Failed, "실패", "텍스트", "HOST ERROR 12"},
        {binary, RecordStatus::Fetched, "기수신", "이진", ""},
        {textWord, RecordStatus::Fetched, "기수신", "이진", ""},
    };
    for (const Case& c : cases) {
        ResultRow row = ParseResultRecord(Record(c.fields));
        // The status text is streamed so that a failure names its case.
        EXPECT_EQ(row.status, c.status) << c.statusText;
        EXPECT_EQ(row.statusText, c.statusText);
        EXPECT_EQ(row.form, c.form);
        EXPECT_EQ(row.errorText, c.error);
    }
}

// Bytes from the host are shown, never trusted: a zero byte ends a field, control characters
// become blanks, bytes that are not CP949 become replacement characters, and a short record
// reads as one filled with zero bytes.
TEST(ResultRecordTest, MalformedBytesStaySafe) {
    // Layout: "0001", then the document at offset 4, the form at 11, the partner at 20, the send
    // time at 31, the receive time at 42, the receptions at 53, the size at 62 and the error at
    // 73.
    std::string record = Record(Fetched());
    record[6] = '\0';       // document "AP" then a zero byte
    record[21] = '\n';      // partner "B\nNK001" is cut at the blank it becomes
    // The escape turns into a blank, the error text trims to empty, and so the record is not
    // failed.
    record[73] = '\x1b';    // an escape in the error text alone is no error
    record[31 + 4] = '\0';  // send time "2007" then nothing of the day
    ResultRow row = ParseResultRecord(record);
    EXPECT_EQ(row.documentName, "AP");
    EXPECT_EQ(row.partnerId, "B");
    EXPECT_EQ(row.status, RecordStatus::Fetched);
    // Each two-digit part is read on its own: the zero byte at offset 35 empties only the day, and
    // the hour and minute that follow still show.
    EXPECT_EQ(row.sendTime, "20/07/-14:15");

    std::string odd = Record(Failed("\xff\xfe\x80"));
    EXPECT_EQ(ParseResultRecord(odd).status, RecordStatus::Failed);
    // The stray bytes are replaced, so no raw 0xFF reaches the text, and the record still counts
    // as failed.
    EXPECT_EQ(ParseResultRecord(odd).errorText.find('\xff'), std::string::npos);

    // Only 40 bytes remain: the document (offsets 4 to 10) is complete, while the receive time at
    // 42 and the size at 62 lie past the end.
    ResultRow shortRow = ParseResultRecord(Record(Fetched()).substr(0, 40));
    EXPECT_EQ(shortRow.documentName, "AP300");
    EXPECT_EQ(shortRow.receiveTime, "//-:");  // nothing there: the separators alone
    EXPECT_EQ(shortRow.fileSize, "");
    // An empty record has no error and no reception count of 0, so it reads as fetched.
    EXPECT_EQ(ParseResultRecord("").status, RecordStatus::Fetched);
}

class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Writes the bytes as the list file, collects each row in order and checks what the read
    // returns.
    std::vector<ResultRow> Read(const std::string& bytes, ListRead expected = ListRead::Done) {
        WriteBytes(dir_ / "RPTEDI", bytes);
        std::vector<ResultRow> rows;
        EXPECT_EQ(ReadResultList(dir_ / "RPTEDI", [&](const ResultRow& r) { rows.push_back(r); }),
                  expected);
        return rows;
    }
    std::filesystem::path dir_;
};

TEST_F(ListFileTest, RecordsOfNinetyBytes) {
    EXPECT_EQ(Read(Record(Fetched()) + Record(Failed())).size(), 2u);
    // The 60-byte tail still reaches the receptions field at offsets 53 to 61, so its "0" makes it
    // not fetched, while the size at 62 is beyond it.
    std::vector<ResultRow> rows = Read(Record(Fetched()) + Record(NotFetched()).substr(0, 60));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].status, RecordStatus::NotFetched);  // the short piece is a record too
    EXPECT_EQ(rows[1].fileSize, "");
    // An empty file reads as Done with no rows; only an absent file gives Missing.
    EXPECT_TRUE(Read("").empty());
    EXPECT_EQ(ReadResultList(dir_ / "none", [](const ResultRow&) {}), ListRead::Missing);
}

TEST(TotalsTest, TotalsAndDateLines) {
    ResultTotals t;
    // The counts are one not fetched, two fetched and one failed.
    for (RecordStatus s : {RecordStatus::NotFetched, RecordStatus::Fetched, RecordStatus::Fetched,
                           RecordStatus::Failed})
        t.Count(s);
    // Delivery shows not fetched, fetched and failed in that order, then the total: 1, 2, 1 and 4.
    EXPECT_EQ(TotalsText(ResultListKind::Delivery, t),
              "배달완료: 1건   수신완료: 2건   배달실패: 1건    총건수: 4건");
    // Receipt has no failed figure, but the failed record still counts in the total of 4.
    EXPECT_EQ(TotalsText(ResultListKind::Receipt, t),
              "수신대기: 1건   수신완료: 2건   총건수: 4건");
    // The month and day are padded to two places with a blank (7 becomes " 7"), the weekday is
    // derived from the date, and the time is zero-padded.
    EXPECT_EQ(DateLineText({2020, 7, 30, 14, 15, 9}), "2020년 7월30일 목요일 14:15:09 [현재]");
    EXPECT_EQ(DateLineText({2024, 1, 7, 0, 0, 0}), "2024년 1월 7일 일요일 00:00:00 [현재]");
    EXPECT_EQ(DateLineText({2024, 12, 14, 23, 5, 1}), "2024년12월14일 토요일 23:05:01 [현재]");
}

class ResultListDlgTest : public ListFileTest {
protected:
    // Gives the list file a known modification time, because the date line is taken from it; the
    // local time goes through the platform's epoch seconds and then into std::chrono's file_clock.
    void SetFileTime(const std::filesystem::path& file, const platform::clock::LocalDateTime& t) {
        auto system = std::chrono::system_clock::time_point(
            std::chrono::seconds(platform::clock::ToEpochSeconds(t)));
        std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(system));
    }
    RecordingView view_;
};

TEST_F(ResultListDlgTest, MissingListShowsTheMessageAndZeroTotals) {
    CResultListDlg dlg(view_, dir_, ResultListKind::Delivery, true);
    dlg.Load();
    EXPECT_EQ(
        view_.Texts(Kind::MessageBox),
        std::vector<std::string>{"해당자료가없습니다.(open:" + (dir_ / "rptedi").string() + ")"});
    EXPECT_TRUE(dlg.Rows().empty());
    EXPECT_EQ(dlg.TotalsLine(), "배달완료: 0건   수신완료: 0건   배달실패: 0건    총건수: 0건");
    // There is no file and so no file time, and the date line stays empty.
    EXPECT_EQ(dlg.DateLine(), "");
}

TEST_F(ResultListDlgTest, DeliveryListWithTotalsAndDateLine) {
    // The failed record is first, so it must come first in Rows.
    WriteBytes(dir_ / "RPTEDI", Record(Failed()) + Record(NotFetched()) + Record(Fetched()));
    SetFileTime(dir_ / "RPTEDI", {2020, 7, 30, 14, 15, 9});
    CResultListDlg dlg(view_, dir_, ResultListKind::Delivery, true);
    dlg.Load();
    ASSERT_EQ(dlg.Rows().size(), 3u);
    EXPECT_EQ(dlg.Rows()[0].statusText, "실패");
    EXPECT_EQ(dlg.Rows()[0].errorText, "NO RECEIVER");
    EXPECT_EQ(dlg.TotalsLine(), "배달완료: 1건   수신완료: 1건   배달실패: 1건    총건수: 3건");
    EXPECT_EQ(dlg.DateLine(), "2020년 7월30일 목요일 14:15:09 [현재]");
    // A file that can be read leaves no events on the view.
    EXPECT_TRUE(view_.events.empty());
    // Column 3 is titled by kind; the receipt list below has another title.
    EXPECT_EQ(dlg.Columns()[3].title, "수신자ID");
}

TEST_F(ResultListDlgTest, ReceiptListHasNoDateLine) {
    // The delivery file is written as well, to show that a receipt list reads only its own file.
    WriteBytes(dir_ / "RPTEDI", Record(Fetched()));
    WriteBytes(dir_ / "RPTRECV", Record(NotFetched()) + Record(NotFetched()));
    CResultListDlg dlg(view_, dir_, ResultListKind::Receipt, true);
    dlg.Load();
    EXPECT_EQ(dlg.Rows().size(), 2u);
    EXPECT_EQ(dlg.TotalsLine(), "수신대기: 2건   수신완료: 0건   총건수: 2건");
    // A receipt list has no date line even when its file exists.
    EXPECT_EQ(dlg.DateLine(), "");
    EXPECT_EQ(dlg.Columns()[3].title, "송신자ID");
}

// The fetch buttons run the transfer window for their kind, then the list is read again.
TEST_F(ResultListDlgTest, FetchesRunTheirKindAndReload) {
    struct Case {
        ResultListKind kind;
        const char* file;
        ListFetch selected, all;
    };
    for (const Case& c :
         {Case{ResultListKind::Delivery, "RPTEDI", ListFetch::ResultSelect, ListFetch::ResultAll},
          Case{ResultListKind::Receipt, "RPTRECV", ListFetch::ReceiptSelect,
               ListFetch::ReceiptAll}}) {
        std::vector<ListFetch> runs;
        std::string content;
        // Each run appends one more record and rewrites the file, so the row count after each
        // fetch, 1 and then 2, proves that every fetch reloads.
        CResultListDlg dlg(view_, dir_, c.kind, true, [&](ListFetch fetch) {
            runs.push_back(fetch);
            content += Record(Fetched());
            WriteBytes(dir_ / c.file, content);
        });
        dlg.FetchSelected();
        EXPECT_EQ(dlg.Rows().size(), 1u);
        dlg.FetchAll();
        EXPECT_EQ(dlg.Rows().size(), 2u);
        // Each kind maps its select and all buttons to its own pair of fetch values, run in the
        // order clicked.
        EXPECT_EQ(runs, (std::vector<ListFetch>{c.selected, c.all}));
    }
}

}  // namespace
}  // namespace keelbox::testing
