#include "platform/text/cp949.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

// "홍길동" in CP949.
const std::string kHongCp949 = "\xC8\xAB\xB1\xE6\xB5\xBF";

TEST(Cp949, RoundTripsKoreanAndAscii) {
    const std::string samples[] = {
        "", "AP300", "홍길동", "누리은행 아파트뱅킹 V1.3.2.6", "101동 1203호 김철수", "똠방각하"};
    for (const std::string& s : samples)
        EXPECT_EQ(FromCp949(ToCp949(s)), s) << s;
    EXPECT_EQ(ToCp949("홍길동"), kHongCp949);
}

TEST(Cp949, ByteWidthCountsTwoPerSyllable) {
    EXPECT_EQ(ByteWidth("abc"), 3u);
    EXPECT_EQ(ByteWidth("홍길동"), 6u);
    EXPECT_EQ(ByteWidth("101동"), 5u);
}

TEST(Cp949, CharacterOutsideTheCodePageBecomesQuestionMark) {
    EXPECT_EQ(ToCp949("a😀b"), "a?b");
    EXPECT_EQ(ToCp949(std::string("a\xFF"
                                  "b")),
              "a?b");  // invalid UTF-8
}

TEST(Cp949, DecodingACutCharacterNeverFails) {
    // Cut after the lead byte of the last syllable: the half character is dropped.
    EXPECT_EQ(FromCp949(kHongCp949.substr(0, 5)), "홍길");
    // A lone lead byte followed by a byte that cannot trail it: replaced, the rest survives.
    EXPECT_EQ(FromCp949(std::string("\xC8\x0A"
                                    "AB")),
              "\xEF\xBF\xBD\nAB");
    EXPECT_EQ(FromCp949(std::string("\xFF"
                                    "A")),
              "\xEF\xBF\xBD"
              "A");
    // An unassigned pair at the very end, which the converter swallows before it complains.
    EXPECT_EQ(FromCp949(std::string("(\0\xA2\xE8", 4)), std::string("(\0", 2) + "\xEF\xBF\xBD");
}

TEST(Cp949, CutAtCharBoundaryNeverSplits) {
    EXPECT_EQ(CutAtCharBoundary(kHongCp949, 5), kHongCp949.substr(0, 4));
    EXPECT_EQ(CutAtCharBoundary(kHongCp949, 6), kHongCp949);
    EXPECT_EQ(CutAtCharBoundary("a" + kHongCp949, 2), "a");
    EXPECT_EQ(CutAtCharBoundary("abc", 10), "abc");
}

TEST(Cp949, LongTextCrossesTheConverterBuffer) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "가나다라a";
    EXPECT_EQ(FromCp949(ToCp949(text)), text);
    EXPECT_EQ(ByteWidth(text), 2000u * 9);
}

}  // namespace
}  // namespace platform::text
