/*
 * Tests the text helpers that build and read fixed-width records: digit checks, padding to a width
 * counted in CP949 bytes, and decoding of dates and times from digit strings. The padding cases
 * compare PadText with the platform's TextField record writer, byte for byte, to show where the
 * two cut differently. The date and time cases pin down which bad inputs fall back to a default
 * value and which yield no value at all.
 */
#include "client/log/text.h"

#include <gtest/gtest.h>

#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace wardbank {
namespace {

// IsAllDigits needs at least one character and accepts only ASCII 0-9, so an empty string, a sign
// or full-width digits all fail. Zeros with a negative count gives an empty string.
TEST(TextHelpers, DigitsStripAndFillers) {
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12A45"));
    EXPECT_FALSE(IsAllDigits("-12"));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("１２")));  // full-width digits are not 0-9
    EXPECT_TRUE(IsAllDigits("0012"));
    EXPECT_EQ(StripChar("123-45-678", u'-'), "12345678");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Zeros(2), "00");
    EXPECT_EQ(Zeros(-1), "");
}

// With the third argument true, the text stays at the left and is cut or filled on the right; with
// false, the fill goes on the left. PadZero fills with zeros the same way, and a width of 0 or
// below gives an empty string.
TEST(TextHelpers, Padding) {
    struct Case {
        QString got, want;
    } cases[] = {
        {PadText("abcdefghi", 6, true), "abcdef"},
        {PadText("ab", 5, true), "ab   "},
        {PadText("ab", 5, false), "   ab"},
        {PadZero("12", 5, false), "00012"},
        {PadZero("12", 5, true), "12000"},
        {PadText("", 0, true), ""},
        {PadText("abc", -2, true), ""},
        // Widths are CP949 bytes: a syllable takes two and is never split.
        {PadText(QStringLiteral("홍길동"), 8, true), QStringLiteral("홍길동  ")},
        {PadText(QStringLiteral("홍길동"), 5, true), QStringLiteral("홍길 ")},
        {PadText(QStringLiteral("a홍길동"), 4, false), QStringLiteral(" a홍")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// The two rules side by side: both give exactly width CP949 bytes and agree until a cut
// falls inside a Korean syllable, where the record writer keeps the lead byte and PadText
// puts a blank.
TEST(TextHelpers, PadTextKeepsWholeCharactersWhereTheRecordWriterSplits) {
    using platform::text::TextField;
    using platform::text::ToCp949;
    // splits marks a cut that lands inside a two-byte syllable. 홍길동 is 6 bytes, so width 5 cuts
    // its third syllable. a홍길동 at width 4 is 1+2 bytes followed by half of 길. At width 3 it ends
    // cleanly after 홍.
    struct Case {
        const char* text;
        int width;
        bool splits;
    } cases[] = {
        {"홍길동", 6, false},  {"홍길동", 5, true},  {"a홍길동", 4, true},
        {"a홍길동", 3, false}, {"관리비", 8, false}, {"ABCDEFG", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width));
        const std::string record = TextField(c.text, c.width);
        const std::string padded =
            ToCp949(PadText(QString::fromUtf8(c.text), c.width, true).toStdString());
        // Both results must be exactly width bytes long before they are compared byte for byte.
        ASSERT_EQ(record.size(), std::size_t(c.width));
        ASSERT_EQ(padded.size(), std::size_t(c.width));
        EXPECT_EQ(record != padded, c.splits);
        if (c.splits) {
            // All bytes before the last one agree, so the difference is confined to that single
            // position.
            EXPECT_EQ(record.substr(0, c.width - 1), padded.substr(0, c.width - 1));
            EXPECT_GE(static_cast<unsigned char>(record.back()), 0x81);  // a lead byte alone
            EXPECT_EQ(padded.back(), ' ');
        }
    }
}

// Two-digit years below 90 map to 20xx and those from 90 up map to 19xx, so 89 gives 2089 and 90
// gives 1990. Empty, non-numeric, impossible or all-zero input falls back to 1 Jan 1990. A short
// "07" reads as year 2007 with month and day defaulting to 1. 070229 fails because 2007 is not a
// leap year, while 080229 passes.
TEST(TextHelpers, DecodeDateYYMMDD) {
    struct Case {
        const char* text;
        QDate want;
    } cases[] = {
        {"891231", QDate(2089, 12, 31)}, {"900101", QDate(1990, 1, 1)},
        {"", QDate(1990, 1, 1)},         {"061305", QDate(1990, 1, 1)},  // month 13
        {"070229", QDate(1990, 1, 1)},   {"080229", QDate(2008, 2, 29)},
        {"000000", QDate(1990, 1, 1)},   {"12ab05", QDate(1990, 1, 1)},  // not a number
        {"07", QDate(2007, 1, 1)},       {"991231", QDate(1999, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeDateYYMMDD(c.text), c.want) << c.text;
}

// Unlike the six-digit form, only empty and all-zero input give the 1990-01-01 default. Fewer than
// 8 characters, non-digits or an impossible date give no value, while characters after the eighth
// are ignored.
TEST(TextHelpers, DecodeDateYYYYMMDD) {
    EXPECT_EQ(DecodeDateYYYYMMDD("20061231"), QDate(2006, 12, 31));
    EXPECT_EQ(DecodeDateYYYYMMDD("20080229123"), QDate(2008, 2, 29));
    EXPECT_EQ(DecodeDateYYYYMMDD(""), QDate(1990, 1, 1));
    EXPECT_EQ(DecodeDateYYYYMMDD("00000000"), QDate(1990, 1, 1));
    EXPECT_EQ(DecodeDateYYYYMMDD("2006123"), std::nullopt);  // cut short: an error
    EXPECT_EQ(DecodeDateYYYYMMDD("0"), std::nullopt);
    EXPECT_EQ(DecodeDateYYYYMMDD("2006 231"), std::nullopt);  // not a number
    EXPECT_EQ(DecodeDateYYYYMMDD("20070229"), std::nullopt);  // no such day
    EXPECT_EQ(DecodeDateYYYYMMDD("20061301"), std::nullopt);
}

// An empty, negative or non-digit string reads as midnight, and a short one fills the missing
// parts with zero, so "14" gives 14:00:00. Only an out-of-range hour or minute, 25 or 60 here,
// gives no value.
TEST(TextHelpers, DecodeTimeHHMMSS) {
    EXPECT_EQ(DecodeTimeHHMMSS("143022"), QTime(14, 30, 22));
    EXPECT_EQ(DecodeTimeHHMMSS("14"), QTime(14, 0, 0));
    EXPECT_EQ(DecodeTimeHHMMSS(""), QTime(0, 0));
    EXPECT_EQ(DecodeTimeHHMMSS("-10000"), QTime(0, 0));
    EXPECT_EQ(DecodeTimeHHMMSS("12:30"), QTime(0, 0));
    EXPECT_EQ(DecodeTimeHHMMSS("250000"), std::nullopt);
    EXPECT_EQ(DecodeTimeHHMMSS("126000"), std::nullopt);
}

}  // namespace
}  // namespace wardbank
