#include "platform/text/fixed_width.h"

#include <gtest/gtest.h>

#include "platform/text/cp949.h"

namespace platform::text {
namespace {

TEST(FixedWidth, NumberFieldCases) {
    struct Case {
        std::string value;
        std::size_t width;
        std::string expected;
    } cases[] = {
        {"1234567", 7, "1234567"},  {"50000", 7, "0050000"},    {"1,234,567", 7, "1234567"},
        {"17", 5, "00017"},         {"12345678", 7, "1234567"}, {"", 3, "000"},
        {"0", 13, "0000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberField(c.value, c.width), c.expected) << c.value;
    EXPECT_EQ(NumberField(int64_t{50000}, 7), "0050000");
    EXPECT_EQ(NumberField(int64_t{1234567}, 7), "1234567");
}

TEST(FixedWidth, TextFieldCp949TakesTheBytesAsTheyAre) {
    const std::string name = ToCp949("자료");
    EXPECT_EQ(TextFieldCp949(name, 6), name + "  ");
    EXPECT_EQ(TextFieldCp949(name, 3), name.substr(0, 3));  // cut inside the second syllable
    EXPECT_EQ(TextFieldCp949(name, 6), TextField("자료", 6));
    EXPECT_EQ(TextFieldCp949("\xB0", 2), "\xB0 ");  // a lone lead byte is kept, not replaced
}

TEST(FixedWidth, TextFieldPadsAndCutsAtByteWidth) {
    EXPECT_EQ(TextField("12345678901", 14), "12345678901   ");
    EXPECT_EQ(TextField("12345", 4), "1234");
    EXPECT_EQ(TextField("", 3), "   ");
    // Five syllables are ten bytes; a width of 9 cuts the fifth in the middle.
    std::string cut = TextField("가나다라마", 9);
    EXPECT_EQ(cut.size(), 9u);
    EXPECT_EQ(cut.substr(0, 8), ToCp949("가나다라"));
    EXPECT_EQ(FromCp949(cut), "가나다라");
    EXPECT_EQ(TextField("홍길동", 10), ToCp949("홍길동") + "    ");
}

TEST(FixedWidth, ReadersStayInsideTheRecord) {
    std::string record = "22" + NumberField("17", 5) + TextField("김철수", 10) + "  42 ";
    EXPECT_EQ(TextAt(record, 0, 2), "22");
    EXPECT_EQ(NumberAt(record, 2, 5), 17);
    EXPECT_EQ(TextAt(record, 7, 10), "김철수");
    EXPECT_EQ(NumberAt(record, 17, 5), 42);
    EXPECT_EQ(FieldAt(record, 20, 50), "2 ");  // clipped at the end
    EXPECT_EQ(FieldAt(record, 500, 5), "");    // past the end
    EXPECT_EQ(NumberAt(record, 500, 5), std::nullopt);
    EXPECT_EQ(NumberAt("12a45", 0, 5), std::nullopt);
    EXPECT_EQ(NumberAt("99999999999999999999", 0, 20), std::nullopt);  // overflow
    // A text field cut inside a character decodes without the broken byte.
    std::string half = TextField("가나다라마", 9);
    EXPECT_EQ(TextAt(half, 0, 9), "가나다라");
}

}  // namespace
}  // namespace platform::text
