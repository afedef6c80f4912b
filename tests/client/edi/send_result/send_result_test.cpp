// Reading the delivery-result list: fields by position, the time text, numbers, the derived
// values and texts of a line, and the load and re-receive steps with their messages.

#include "client/edi/send_result/send_result.h"

#include <gtest/gtest.h>

#include <QFile>
#include <array>

#include "platform/text/cp949.h"
#include "send_result_fixture.h"

namespace {

using namespace wardbank;

// Defaults describe one normal data-document line: times are YYMMDDhhmm, so 0501021530 reads as
// 2005-01-02 15:30, and an empty state means no error. Cases override single fields with
// designated initializers.
struct Fields {
    const char* name = "AP300";
    const char* recvId = "NRB0000";
    const char* sent = "0501021530";
    const char* received = "0501021602";
    const char* count = "1";
    const char* size = "1000";
    const char* state = "";
};

// One list line with each field at its position (counted from 1), CP949, without line end.
std::string Line(const Fields& f) {
    // Starts from 88 blanks so every field up to the state has its bytes; each put writes at its
    // 1-based byte position, counted after CP949 conversion.
    std::string line(88, ' ');
    auto put = [&line](std::size_t pos, const char* text) {
        const std::string bytes = platform::text::ToCp949(text);
        // Grows the line when a text runs past its end, as a long state text starting at position
        // 74 does.
        if (line.size() < pos - 1 + bytes.size()) line.resize(pos - 1 + bytes.size(), ' ');
        line.replace(pos - 1, bytes.size(), bytes);
    };
    put(1, "001");
    put(4, f.name);
    // Three Hangul syllables take six CP949 bytes, filling positions 12 to 17 before the receiver
    // ID at 21.
    put(12, "텍스트");
    put(21, f.recvId);
    put(32, f.sent);
    put(43, f.received);
    put(54, f.count);
    put(60, f.size);
    put(74, f.state);
    return line;
}

// Two institutions share the send name AP300 so the cases show the first added names it; the third
// has an empty send name and bank ID, which a blank record must not match.
TInstitutionLookup Institutions() {
    TInstitutionLookup lookup;
    lookup.Add("푸른마을관리사무소", "APT0001", "AP300", "NRB0000");
    lookup.Add("둘째관리사무소", "APT0002", "AP300", "NRB0001");
    lookup.Add("빈칸관리사무소", "APT0003", "", "");
    return lookup;
}

struct Case {
    const char* what;
    Fields in;
    std::array<const char*, 6> cells;
    // Detail panel: work, receiver name, receive count, row count, data size, state.
    std::array<const char*, 6> detail;
};

const char* const kApt = "아파트뱅킹 (푸른마을관리사무소, APT0001)";
const char* const kUnknown = "알수없음 (해당 정보명이 등록되어 있지 않음)";
const char* const kBank = "누리은행 전산부";

// Row count is size / 80 - 2 in whole numbers: 1000 gives 12 - 2 = 10, 160 gives 2 - 2 = 0, 159
// gives 1 - 2 = -1 and is shown blank, and 123456789012 gives 1543209862 - 2 = 1543209860. Years
// below 90 are 20xx. An invalid month (13) falls back to 1990-01-01 with the time kept; an invalid
// hour (25) to 00:00 with the date kept.
const Case kCases[] = {
    {"a data document: rows are size / 80 - 2; the first institution names it",
     {},
     {"AP300", "NRB0000", "2005-01-02  15:30", "2005-01-02  16:02", "10", "정 상"},
     {kApt, kBank, "1", "10", "1,000", "정상 처리"}},
    {"size 159 gives no row count",
     {.size = "159"},
     {"AP300", "NRB0000", "2005-01-02  15:30", "2005-01-02  16:02", "", "정 상"},
     {kApt, kBank, "1", "", "159", "정상 처리"}},
    {"size 160 gives zero rows",
     {.size = "160"},
     {"AP300", "NRB0000", "2005-01-02  15:30", "2005-01-02  16:02", "0", "정 상"},
     {kApt, kBank, "1", "0", "160", "정상 처리"}},
    {"a fault-handling ZIP file has no row count whatever its size",
     {.name = "ABZIP001",
      .recvId = "HELPDESK1",
      .sent = "9912312359",
      .received = "0000000000",
      .count = "0",
      .size = "52000"},
     {"ABZIP001", "HELPDESK1", "1999-12-31  23:59", "", "", "정 상"},
     {"DB 자료보내기 (장애처리용)", "아던트 HELP-DESK", "0", "", "52,000", "정상 처리"}},
    {"the kind ignores case, the work description does not",
     {.name = "abzip001", .recvId = "VIVOV01"},
     {"abzip001", "VIVOV01", "2005-01-02  15:30", "2005-01-02  16:02", "", "정 상"},
     {kUnknown, "아던트 HELP-DESK", "1", "", "1,000", "정상 처리"}},
    {"a fault-handling TXT file",
     {.name = "XYTXT9", .recvId = "APT0099"},
     {"XYTXT9", "APT0099", "2005-01-02  15:30", "2005-01-02  16:02", "", "정 상"},
     {"파일 보내기 (장애처리용)", "일반 이용자", "1", "", "1,000", "정상 처리"}},
    {"a state text is an error; the detail shows the text itself",
     {.recvId = "NRB0001", .state = "수신자없음"},
     {"AP300", "NRB0001", "2005-01-02  15:30", "2005-01-02  16:02", "10", "오 류"},
     {kApt, kBank, "1", "10", "1,000", "수신자없음"}},
    {"a name no institution sends, a receiver id in lower case",
     {.name = "AP999", .recvId = "help01"},
     {"AP999", "help01", "2005-01-02  15:30", "2005-01-02  16:02", "10", "정 상"},
     {kUnknown, "일반 이용자", "1", "10", "1,000", "정상 처리"}},
    {"numbers that are not numbers read as 0",
     {.count = "1,234", .size = "12x4"},
     {"AP300", "NRB0000", "2005-01-02  15:30", "2005-01-02  16:02", "", "정 상"},
     {kApt, kBank, "0", "", "", "정상 처리"}},
    {"large numbers get thousands separators in the detail only",
     {.count = "12345", .size = "123456789012"},
     {"AP300", "NRB0000", "2005-01-02  15:30", "2005-01-02  16:02", "1543209860", "정 상"},
     {kApt, kBank, "12,345", "1,543,209,860", "123,456,789,012", "정상 처리"}},
    {"a date that is none reads as 1990-01-01, a time that is none as midnight",
     {.sent = "0513011530", .received = "0501022599"},
     {"AP300", "NRB0000", "1990-01-01  15:30", "2005-01-02  00:00", "10", "정 상"},
     {kApt, kBank, "1", "10", "1,000", "정상 처리"}},
    {"blank times: the send time shows its default, the receive time nothing",
     {.sent = "", .received = "      1530"},
     {"AP300", "NRB0000", "1990-01-01  00:00", "", "10", "정 상"},
     {kApt, kBank, "1", "10", "1,000", "정상 처리"}},
    {"a year of 89 is 2089, of 90 is 1990",
     {.sent = "8912312359", .received = "9001010001"},
     {"AP300", "NRB0000", "2089-12-31  23:59", "1990-01-01  00:01", "10", "정 상"},
     {kApt, kBank, "1", "10", "1,000", "정상 처리"}},
};

// An ASSERT failure on the cell count stops the remaining cases too; field mismatches carry on,
// named by column.
TEST(SendResultLine, CellsAndDetailOfEachCase) {
    const TInstitutionLookup institutions = Institutions();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const TResultRecord r = ParseResultLine(Line(c.in));
        const QStringList cells = ResultGridCells(r);
        ASSERT_EQ(cells.size(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(cells[i].toStdString(), c.cells[i]) << "column " << i;
        const TResultDetail d = ResultDetail(r, institutions);
        EXPECT_EQ(d.Work.toStdString(), c.detail[0]);
        // The receiver ID is passed through as read, so it is compared with the record rather than
        // with a case text.
        EXPECT_EQ(d.RecvID, r.RecvID);
        EXPECT_EQ(d.RecvName.toStdString(), c.detail[1]);
        EXPECT_EQ(d.RecvCnt.toStdString(), c.detail[2]);
        EXPECT_EQ(d.DataCnt.toStdString(), c.detail[3]);
        EXPECT_EQ(d.DataSize.toStdString(), c.detail[4]);
        EXPECT_EQ(d.State.toStdString(), c.detail[5]);
    }
}

TEST(SendResultLine, FieldsAreCutByBytePositionAndTrimmed) {
    // Positions count CP949 bytes: the two-byte form text before the receiver ID moves nothing.
    TResultRecord r = ParseResultLine(Line({.name = "AP300", .recvId = "NRB0000"}));
    EXPECT_EQ(r.InfoName, "AP300");
    EXPECT_EQ(r.RecvID, "NRB0000");
    EXPECT_EQ(r.RecvCnt, 1);
    EXPECT_EQ(r.DataSize, 1000);
    EXPECT_TRUE(r.StateText.isEmpty());

    // The state text runs to the end of the line, however long; tabs and blanks around go.
    std::string line = Line({.state = "수신자없음"}) + platform::text::ToCp949("  그리고 더\t ");
    EXPECT_EQ(ParseResultLine(line).StateText, "수신자없음       그리고 더");

    // A two-byte character cut by the end of the name field is dropped, not misread.
    line = Line({});
    // The name field runs from position 4 to 11, so the pair's lead byte becomes its last byte;
    // offset 10 is position 11.
    line.replace(10, 2, "\xb0\xa1");  // 가 across positions 11 and 12
    EXPECT_EQ(ParseResultLine(line).InfoName, "AP300");

    // Short and empty lines give the defaults.
    r = ParseResultLine("001AP3");
    EXPECT_EQ(r.InfoName, "AP3");
    EXPECT_TRUE(r.RecvID.isEmpty());
    EXPECT_EQ(ResultTimeText(r.SendTime), "1990-01-01  00:00");
    EXPECT_EQ(r.RecvCnt, 0);
    EXPECT_EQ(ResultGridCells(ParseResultLine("")),
              QStringList({"", "", "1990-01-01  00:00", "", "", "정 상"}));
}

// A five-digit count, a twelve-digit size and negative values are all kept; only text that is not
// a plain signed number, like +-5 or full-width digits, reads as 0. A negative size shows blank in
// the detail.
TEST(SendResultLine, NumbersOutsideTheirRangeReadAsZero) {
    EXPECT_EQ(ParseResultLine(Line({.count = "99999"})).RecvCnt, 99999);
    EXPECT_EQ(ParseResultLine(Line({.count = "-12"})).RecvCnt, -12);
    EXPECT_EQ(ParseResultLine(Line({.size = "999999999999"})).DataSize, 999999999999);
    EXPECT_EQ(ParseResultLine(Line({.size = "-5"})).DataSize, -5);
    EXPECT_EQ(ResultDetail(ParseResultLine(Line({.size = "-5"})), {}).DataSize, "");
    EXPECT_EQ(ParseResultLine(Line({.size = "+-5"})).DataSize, 0);
    EXPECT_EQ(ParseResultLine(Line({.count = "１２"})).RecvCnt, 0);  // full-width digits
}

// A default record has an empty name and receiver ID; with the third institution's empty keys
// present, neither may match it.
TEST(SendResultLookup, EmptyKeysNeverMatch) {
    const TInstitutionLookup institutions = Institutions();
    TResultRecord blank;
    EXPECT_EQ(WorkDescription(blank, institutions), kUnknown);
    EXPECT_EQ(ReceiverName(blank, institutions), "일반 이용자");
}

using SendResultLoad = wbtest::SendResultFixture;

// OpenDatabase adds two rows with APOUT AP300 and APBCODE NRB0000 and NRB0001, so the lookup finds
// APT0001 first, matches the send name case-sensitively and knows exactly those two bank IDs.
TEST_F(SendResultLoad, InstitutionsComeFromTheDataModuleInTableOrder) {
    OpenDatabase();
    const auto lookup = TInstitutionLookup::FromData(dm_);
    ASSERT_NE(lookup.BySendName("AP300"), nullptr);
    EXPECT_EQ(lookup.BySendName("AP300")->APID, "APT0001");
    EXPECT_EQ(lookup.BySendName("ap300"), nullptr);
    EXPECT_TRUE(lookup.IsBankEdiId("NRB0001"));
    EXPECT_FALSE(lookup.IsBankEdiId("NRB0002"));

    TDM1 closed;  // a data module that is not open names nothing
    EXPECT_EQ(TInstitutionLookup::FromData(closed).BySendName("AP300"), nullptr);
}

// No database is opened and no list written: Load reports false, never calls the shown callback,
// and tells of the missing file in one information box.
TEST_F(SendResultLoad, MissingFileIsToldAndLeavesTheListEmpty) {
    TSendResultInquiry inquiry(dm_, messages_, resultFolder_, [] { return true; });
    bool shown = false;
    EXPECT_FALSE(inquiry.Load([&] { shown = true; }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{wbtest::NoFileText()});
    EXPECT_EQ(messages_.boxes[0].kind, BoxKind::Information);
    EXPECT_TRUE(inquiry.Records().empty());
    EXPECT_TRUE(inquiry.StatusText().isEmpty());
    EXPECT_EQ(inquiry.CountText(0), "자료 없음");
    EXPECT_TRUE(inquiry.Detail(0).Work.isEmpty());
}

TEST_F(SendResultLoad, EveryLineIsReadAndTheFileTimeIsToldAfterTheLinesAreShown) {
    OpenDatabase();
    // The library writes the name in capitals; line ends of every kind; no empty last line.
    const QByteArray bytes = QByteArray::fromStdString(
        Line({}) + "\r\n" + Line({.name = "ABZIP001"}) + "\n" + Line({.name = "AP999"}) + "\r" +
        "\r\n" + Line({.state = "수신자없음"}) + "\r\n");
    // Written as RPTEDI rather than the fixture's RptEDI, so the list is found whatever the case
    // of its name. CR, LF and CR LF each end a line, so a CR followed by CR LF leaves an empty
    // fourth line: five records in all.
    WriteList(bytes, QDateTime(QDate(2006, 12, 20), QTime(9, 5, 7)), "RPTEDI");
    TSendResultInquiry inquiry(dm_, messages_, resultFolder_, [] { return true; });
    std::size_t boxesWhenShown = 99;
    // The callback records how many boxes were up when it ran; zero shows the lines are shown
    // before the file-time message.
    EXPECT_TRUE(inquiry.Load([&] { boxesWhenShown = messages_.boxes.size(); }));
    EXPECT_EQ(boxesWhenShown, 0u);
    ASSERT_EQ(inquiry.Records().size(), 5u);
    EXPECT_EQ(inquiry.Records()[1].InfoName, "ABZIP001");
    EXPECT_EQ(inquiry.Records()[2].InfoName, "AP999");
    EXPECT_TRUE(inquiry.Records()[3].InfoName.isEmpty());  // the empty line between CR and CR LF
    EXPECT_EQ(inquiry.Records()[4].StateText, "수신자없음");
    EXPECT_EQ(inquiry.StatusText(), "2006-12-20 09:05:07 현재 송신결과 내역");
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{wbtest::FileTimeText("2006-12-20 09:05:07")});
    // The count text is the 1-based position over the total, so index 0 of five gives 1 / 5.
    EXPECT_EQ(inquiry.CountText(0), "1 / 5");
    EXPECT_EQ(inquiry.CountText(4), "5 / 5");
    EXPECT_EQ(inquiry.Detail(0).Work, kApt);
    EXPECT_EQ(inquiry.Detail(4).State, "수신자없음");
}

TEST_F(SendResultLoad, AnEmptyFileIsAnEmptyListWithItsTime) {
    WriteList({}, QDateTime(QDate(2007, 1, 2), QTime(3, 4, 5)));
    // The re-receive callable is left empty here; Load succeeds without it, and an empty file
    // still reports its time.
    TSendResultInquiry inquiry(dm_, messages_, resultFolder_, {});
    EXPECT_TRUE(inquiry.Load());
    EXPECT_TRUE(inquiry.Records().empty());
    // An index out of range, here -1, gives the no-data text.
    EXPECT_EQ(inquiry.CountText(-1), "자료 없음");
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{wbtest::FileTimeText("2007-01-02 03:04:05")});
}

TEST_F(SendResultLoad, AnOverlongLineKeepsItsFirstPartAndTheLinesAfterIt) {
    // One line with 5,000,000 extra bytes before its line end, then a normal line that must still
    // be read.
    const QByteArray bytes =
        QByteArray::fromStdString(Line({.state = "X"}) + std::string(5'000'000, 'Y') + "\r\n" +
                                  Line({.name = "AP999"}) + "\r\n");
    WriteList(bytes, QDateTime::currentDateTime());
    TSendResultInquiry inquiry(dm_, messages_, resultFolder_, {});
    ASSERT_TRUE(inquiry.Load());
    ASSERT_EQ(inquiry.Records().size(), 2u);
    // The first kMaxResultLineBytes bytes: the state text from position 74 to that end.
    EXPECT_EQ(inquiry.Records()[0].StateText,
              "X" + QString(14, ' ') + QString(int(kMaxResultLineBytes) - 88, 'Y'));
    EXPECT_EQ(inquiry.Records()[1].InfoName, "AP999");
}

TEST_F(SendResultLoad, ReReceiveTellsOnlyItsFailureAndKeepsTheList) {
    WriteList(QByteArray::fromStdString(Line({})), QDateTime::currentDateTime());
    bool answer = false;
    int calls = 0;
    // The callable counts its calls and returns whatever answer holds at that moment, so one
    // inquiry can fail and then succeed.
    TSendResultInquiry inquiry(dm_, messages_, resultFolder_, [&] {
        ++calls;
        return answer;
    });
    ASSERT_TRUE(inquiry.Load());
    messages_.boxes.clear();

    // A failed re-receive shows one box and leaves the one loaded record in place.
    EXPECT_FALSE(inquiry.ReReceive());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{wbtest::ReReceiveFailedText()});
    EXPECT_EQ(inquiry.Records().size(), 1u);

    messages_.boxes.clear();
    answer = true;
    EXPECT_TRUE(inquiry.ReReceive());
    EXPECT_EQ(calls, 2);
    // Success shows no box at all.
    EXPECT_TRUE(messages_.boxes.empty());

    // Without a library call to make, re-receiving fails like a call that failed.
    TSendResultInquiry without(dm_, messages_, resultFolder_, {});
    EXPECT_FALSE(without.ReReceive());
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{wbtest::ReReceiveFailedText()});
}

}  // namespace
