/*
 * Tests how one fixed-width CP949 household record becomes a row and how that row is stored. Each
 * test record is built by padding every field to its byte width and joining the fields in the
 * order of Layout. The record is then passed to ConvertHouseholdRecord under batch or group rules
 * with a limit of 5,000,000, and the test checks either the parsed fields or the exact error text
 * that names the refused field. The byte slicing and number parsing helpers are checked on their
 * own. StoreRowTest uses the transfer fixture's fresh store to write converted rows and read them
 * back with SQL.
 */
#include "client/transfer/row_conversion.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "platform/text/cp949.h"
#include "tests/client/transfer/transfer_fixture.h"

namespace wardbank {
namespace {

// A fixed-width layout: 동 1-4, 호 5-8, 입주자 9-18, 은행 19-20, 계좌 21-40, 금액 41-52,
// 주민번호 53-66, 예금주 67-76.
TImportLayout Layout() {
    TImportLayout l;
    // Each entry is a 1-based start byte and a byte width in the order of the comment above: {21,
    // 20} takes bytes 21 to 40 as the account. The entries must keep the order that Record joins
    // its fields in.
    l.fields = {{{1, 4}, {5, 4}, {9, 10}, {19, 2}, {21, 20}, {41, 12}, {53, 14}, {67, 10}}};
    return l;
}

QByteArray Pad(const QString& text, int width) {
    // The text is converted to CP949 before padding, so the width counts bytes rather than
    // characters: 김철수 has three characters but takes six bytes. With truncate set, leftJustified
    // pads with spaces and also cuts longer text, so each piece is exactly `width` bytes long;
    // "101" at width 4 becomes "101 ".
    QByteArray bytes = QByteArray::fromStdString(platform::text::ToCp949(text.toStdString()));
    return bytes.leftJustified(width, ' ', true);
}

QByteArray Record(const QString& bank, const QString& account, const QString& amount,
                  const QString& resident = QStringLiteral("김철수")) {
    // The widths add up to 4+4+10+2+20+12+14+10 = 76 bytes, which ends exactly where the last
    // layout field (67-76) ends.
    return Pad("101", 4) + Pad("1203", 4) + Pad(resident, 10) + Pad(bank, 2) + Pad(account, 20) +
           Pad(amount, 12) + Pad("800101-1234567", 14) + Pad("김예금", 10);
}

TEST(RowConversion, ReadsEveryFieldOfAGoodRecord) {
    const auto result = ConvertHouseholdRecord(Record("11", "123-45-678901", "1,000,000"), Layout(),
                                               BatchRowRules(5000000));
    ASSERT_TRUE(result.row) << result.error.toStdString();
    const THouseholdRow& r = *result.row;
    EXPECT_EQ(r.Dong, "101");
    EXPECT_EQ(r.DongInt, 101);
    EXPECT_EQ(r.Ho, "1203");
    EXPECT_EQ(r.HoInt, 1203);
    EXPECT_EQ(r.Bigo, QStringLiteral("김철수"));
    EXPECT_EQ(r.BankCode, "11");
    EXPECT_EQ(r.BankNo, "123-45-678901");
    // The commas of "1,000,000" are skipped when the amount is read.
    EXPECT_EQ(r.IcheMoney, 1000000);
    // The 14-byte "800101-1234567" is stored without its hyphen, as 13 digits.
    EXPECT_EQ(r.NapbuNo, "8001011234567");
    EXPECT_EQ(r.Kita, QStringLiteral("김예금"));
}

TEST(RowConversion, TableOfCases) {
    struct Case {
        const char* bank;
        const char* account;
        const char* amount;
        bool group;
        const char* error;   // empty: accepted
        const char* bankNo;  // stored form when accepted
    } cases[] = {
        {"7", "123-45-678901", "1000", false, "타행계좌 처리불가", ""},  // becomes 07
        {"1A", "123-45-678901", "1000", false, "은행코드 오류", ""},
        {"00", "123-45-678901", "1000", false, "은행코드 오류", ""},
        {"16", "123456-78-90123", "1000", false, "", "123456-78-90123"},
        {"17", "123456-78-90123", "1000", false, "타행계좌 처리불가", ""},
        {"16", "123456-78-90123", "1000", true, "타행계좌 처리불가", ""},  // groups stop at 15
        {"15", "123456-78-90123", "1000", true, "", "123456-78-90123"},
        // Bank 11 keeps 11 digits: the long form with 000 in front is shortened first.
        {"11", "000-1234-5678-901", "1000", false, "", "123-45-678901"},
        // The same 14 digits under bank 12 are passed on unchanged.
        {"12", "000-1234-5678-901", "1000", false, "", "000123-45-678901"},
        {"13", "123456-78 90123", "1000", false, "", "123456-78-90123"},  // blanks and hyphens
        {"13", "123-45 67", "1000", false, "계좌번호 오류", ""},  // 1234567: no such account
        {"13", "12A4", "1000", false, "계좌번호 오류", ""},
        {"13", "", "1000", false, "계좌번호 오류", ""},
        {"11", "123-45-678901", "5,000,000", false, "", "123-45-678901"},  // the limit itself
        {"11", "123-45-678901", "5,000,001", false, "이체금액 한도 초과", ""},
        {"11", "123-45-678901", "0", false, "", "123-45-678901"},  // zero passes here
        {"11", "123-45-678901", "12원", false, "이체금액 오류", ""},
        {"11", "123-45-678901", "", false, "이체금액 오류", ""},
    };
    for (const Case& c : cases) {
        // The two rule sets differ in the bank codes they accept: the table shows code 16 accepted
        // for a batch but refused for a group.
        const TConversionRules rules = c.group ? GroupRowRules(5000000) : BatchRowRules(5000000);
        const auto result =
            ConvertHouseholdRecord(Record(QString::fromUtf8(c.bank), QString::fromUtf8(c.account),
                                          QString::fromUtf8(c.amount)),
                                   Layout(), rules);
        // Attaches the case's inputs to any failure inside the loop, because one test runs every
        // row of the table.
        SCOPED_TRACE(std::string(c.bank) + " " + c.account + " " + c.amount);
        // A case expects refusal whenever its error text has a first character.
        if (*c.error) {
            EXPECT_FALSE(result.row);
            EXPECT_EQ(result.error, QString::fromUtf8(c.error));
        } else {
            ASSERT_TRUE(result.row) << result.error.toStdString();
            // For accepted cases only the stored account number is compared, because it is the
            // field that the rules rewrite.
            EXPECT_EQ(result.row->BankNo, QString::fromUtf8(c.bankNo));
        }
    }
}

TEST(RowConversion, LayoutValuesThatAreNoNumbersNameTheirField) {
    const char* messages[] = {"동 오류",           "호 오류",       "입주자 오류",
                              "은행코드 오류",     "계좌번호 오류", "이체금액 오류",
                              "주민등록번호 오류", "예금주명 오류"};
    // messages[k] must follow the layout's field order, since clearing field k has to produce the
    // message of field k.
    for (int k = 0; k < kLayoutFieldCount; ++k) {
        TImportLayout layout = Layout();
        // With its width cleared, field k gives no usable value, and conversion stops there with
        // that field's message. The rest of the record is valid, so the message shows which field
        // was checked.
        layout.fields[std::size_t(k)].size.reset();
        const auto result = ConvertHouseholdRecord(Record("11", "123-45-678901", "1000"), layout,
                                                   BatchRowRules(5000000));
        EXPECT_EQ(result.error, QString::fromUtf8(messages[k])) << k;
    }
}

TEST(RowConversion, PiecesCountBytesAndNeverFailOnACutCharacter) {
    // 가나다 takes bytes 1 to 6, two bytes per syllable, and "12" takes bytes 7 and 8.
    const QByteArray record = Pad("가나다", 6) + "12";
    EXPECT_EQ(RecordPiece(record, 1, 4), QStringLiteral("가나"));
    EXPECT_EQ(RecordPiece(record, 0, 2), QStringLiteral("가"));  // 0 acts as 1
    // Bytes 1 to 3 cover 가 and the first byte of 나; the lone byte is dropped instead of being
    // decoded.
    EXPECT_EQ(RecordPiece(record, 1, 3), QStringLiteral("가"));  // half of 나 is dropped
    // The request runs to byte 16 of an 8-byte record, so only the bytes that exist are returned.
    EXPECT_EQ(RecordPiece(record, 7, 10), "12");                 // short at the end
    EXPECT_EQ(RecordPiece(record, 40, 2), "");
    EXPECT_EQ(RecordPiece(record, 1, 0), "");
    EXPECT_EQ(WholeNumberOrZero("12A"), 0);
    EXPECT_EQ(WholeNumberOrZero(" 305 "), 305);
    EXPECT_EQ(WholeNumberOrZero("-12"), -12);
    EXPECT_EQ(WholeNumberOrZero("999999999999999"), 999999999999999.0);
    // Fifteen digits is the longest accepted number; sixteen digits give 0, as any non-number
    // does.
    EXPECT_EQ(WholeNumberOrZero("1000000000000000"), 0);  // 16 digits
}

// Derived from the fixture so that every store test starts on fresh tables.
class StoreRowTest : public wbtest::TransferFixture {};

TEST_F(StoreRowTest, StoresIntoBatchesAndGroupsWithFreshNumbers) {
    // The existing row takes DataNo 1, so the row stored next must get 2.
    const int batch = AddBatch(1, "2026-12-13", {{"11", 1000}});
    const auto row = ConvertHouseholdRecord(Record("11", "123-45-678901", "2000"), Layout(),
                                            BatchRowRules(5000000));
    ASSERT_TRUE(row.row);
    QString error;
    ASSERT_TRUE(StoreHouseholdRow(dm_.Database(), "Apt2", batch, "2026-12-13", *row.row, &error))
        << error.toStdString();
    // Each value is DataNo, IcheYebu, State and IcheDate run together: "2Z12026-12-13" means
    // number 2, flag Z, state 1 and the batch's date.
    EXPECT_EQ(Column(QStringLiteral("SELECT DataNo || IcheYebu || State || IcheDate FROM Apt2 "
                                    "WHERE AptID = %1 ORDER BY Apt2ID")
                         .arg(batch)),
              QStringList({"1Z12026-12-13", "2Z12026-12-13"}));
    // Over-long text is refused with the field's own message, never cut.
    THouseholdRow longName = *row.row;
    // Eleven syllables at two bytes each make 22 bytes.
    longName.Bigo = QStringLiteral("가나다라마바사아자차카");  // 22 bytes in a 20-byte field
    EXPECT_FALSE(StoreHouseholdRow(dm_.Database(), "GroupAp2", 1, "", longName, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("입주자명"))) << error.toStdString();
    // Ten syllables make exactly 20 bytes, which is the limit itself.
    longName.Bigo.chop(1);  // 20 bytes fit
    EXPECT_TRUE(StoreHouseholdRow(dm_.Database(), "GroupAp2", 1, "", longName, &error));
    // Apt1 holds batch headers, not household rows; this failure gives only the generic message.
    EXPECT_FALSE(StoreHouseholdRow(dm_.Database(), "Apt1", batch, "", *row.row, &error));
    EXPECT_EQ(error, QStringLiteral("알수없는 오류"));
}

}  // namespace
}  // namespace wardbank
