// The dial-up link's rules without a service: the error texts, the number with the
// outside-line prefix, the entries of the two indexes.

#include <gtest/gtest.h>

#include "keelbox/dialup/dialup_link.h"

namespace {

using keelbox::ErrorTextFor;

// The fake lookup answers only 600, 691 and 755, the band's two edges and one code inside it.
TEST(DialupErrorText, FollowsTheRuleForEveryKindOfCode) {
    const keelbox::ServiceTextLookup service = [](int code) -> std::optional<std::string> {
        if (code == 691 || code == 600 || code == 755)
            return "service says " + std::to_string(code);
        return std::nullopt;
    };
    struct Case {
        int code;
        std::string text;
        bool kept;
    };
    // Code 0 and codes 600 to 755 are kept: with service text they get " [Code=n]", without it
    // they name RasGetErrorString; outside the band a few codes have fixed texts and the rest get
    // a generic text with the code, none of them kept.
    const Case cases[] = {
        {0, "No Error.", true},
        {600, "service says 600 [Code=600]", true},
        {691, "service says 691 [Code=691]", true},
        {755, "service says 755 [Code=755]", true},
        {700, "오류발생: RasGetErrorString() [Code=700]", true},
        {599, "오류발생 [Code=599]", false},
        {756, "오류발생 [Code=756]", false},
        {8, "메모리가 부족합니다.", false},
        {87, "파라미터가 잘못되었습니다.", false},
        {123, "잘못된 이름입니다.", false},
        {183, "이미 존재하는 이름입니다.", false},
        {1784, "사용자버퍼가 잘못되었습니다.", false},
        {-3, "오류발생 [Code=-3]", false},
    };
    for (const Case& c : cases) {
        const keelbox::DialupErrorText got = ErrorTextFor(c.code, service);
        EXPECT_EQ(got.text, c.text) << c.code;
        EXPECT_EQ(got.kept, c.kept) << c.code;
    }
}

// A non-zero extUse with a prefix that is not blank gives "," + prefix without its leading blanks
// + ",," + number, e.g. 2 and "08" give ",08,,1234567"; extUse 0 or an all-blank prefix leaves the
// number alone.
TEST(DialupNumber, ThePrefixIsDialedWithItsPausesOnlyWhenInUseAndGiven) {
    struct Case {
        std::int64_t extUse;
        std::string prefix;
        std::string dialed;
    };
    const Case cases[] = {
        {1, "9", ",9,,1234567"}, {1, "  9", ",9,,1234567"}, {1, "   ", "1234567"},
        {0, "9", "1234567"},     {2, "08", ",08,,1234567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keelbox::NumberWithPrefix(c.extUse, c.prefix, "1234567"), c.dialed)
            << c.extUse << " '" << c.prefix << "'";
}

// Indexes -1 and 2 give an empty result, so only 0 and 1 name an entry and its script file.
TEST(DialupEntries, OnlyTheTwoIndexesHaveAnEntry) {
    EXPECT_EQ(keelbox::DialupEntryFor(0)->name, "아던트EDI");
    EXPECT_EQ(keelbox::DialupEntryFor(0)->scriptFile, "ediPPP1.scp");
    EXPECT_EQ(keelbox::DialupEntryFor(1)->name, "Rod-UZI");
    EXPECT_EQ(keelbox::DialupEntryFor(1)->scriptFile, "ediPPP2.scp");
    EXPECT_FALSE(keelbox::DialupEntryFor(-1));
    EXPECT_FALSE(keelbox::DialupEntryFor(2));
}

}  // namespace
