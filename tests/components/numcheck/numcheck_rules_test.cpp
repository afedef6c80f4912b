#include "components/numcheck/numcheck_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace wardbank::numcheck {
namespace {

struct Case {
    const char* bank;
    const char* account;
    const char* shown;  // empty when the number is not valid for the bank
};

// Digits-only numbers of every length a bank uses, and lengths it does not use.
const Case kCases[] = {
    {"11", "12345678901", "123-45-678901"},
    {"11", "1234567890123", "123-4567-8901-23"},
    {"11", "12345678901234", "123456-78-901234"},
    {"11", "123456789012", ""},
    {"12", "1234567890123", "123456-78-90123"},
    {"12", "12345678901234", "123456-78-901234"},
    {"12", "12345678901", ""},
    {"10", "12345678901", "123-45-678901"},
    {"13", "12345678901234", "123456-78-901234"},
    {"14", "1234567890123", "123456-78-90123"},
    {"15", "12345678901234", "123456-78-901234"},
    {"16", "1234567890123", "123456-78-90123"},
    {"16", "123456789012345", ""},
    {"35", "1234567890", "12-34-567890"},
    {"35", "123456789012", "123-45-6789012"},
    {"35", "12345678901", ""},
    {"03", "12345678901234", "123-456789-01-234"},
    {"04", "12345678901234", "123456-78-901234"},
    {"04", "123456789012", "123-45-6789-012"},
    {"05", "123456789012", "123-456789-012"},
    {"07", "123456789012", "1234-5678-9012"},
    {"20", "1234567890123", "1234-567-890123"},
    {"21", "123456789012", "123-456-789012"},
    {"23", "12345678901", "123-45-678901"},
    {"26", "12345678901", "123-45-678901"},
    {"27", "1234567890", "1-234567-890"},
    {"31", "123456789012", "123-45-678901-2"},
    {"32", "1234567890123", "123-4567-8901-23"},
    {"34", "1234567890123", "1234-567-890123"},
    {"37", "123456789012", "123-45-6789012"},
    {"39", "123456789012", "123-45-6789012"},
    {"71", "12345678901234", "123456-78-901234"},
    {"71", "1234567890123", ""},
    {"81", "12345678901234", "123-456789-01234"},
    {"88", "123456789012", "123-456-789012"},
    {"88", "1234567890", ""},
    // A bank the table does not know: 10 to 14 digits, shown as they are.
    {"99", "1234567890", "1234567890"},
    {"99", "12345678901234", "12345678901234"},
    {"99", "123456789", ""},
    {"99", "123456789012345", ""},
    // A bank code is two digits; blanks around it are ignored.
    {" 11", "12345678901", "123-45-678901"},
    {"11 ", "12345678901", "123-45-678901"},
    {"1", "12345678901", ""},
    {"111", "12345678901", ""},
    {"AB", "12345678901", ""},
    {"", "12345678901", ""},
    // Nothing but digits, hyphens and blanks is accepted.
    {"11", "", ""},
    {"11", "---", ""},
    {"11", "1234567890A", ""},
    {"11", "123.45.678901", ""},
    {"11", "123\t45678901", ""},
    {"11", "123_45_678901", ""},
    {"11", "+12345678901", ""},
    {"11",
     "\xB1\xB9"
     "12345678901",
     ""},  // a Korean character in CP949
};

TEST(NumcheckRules, ValidityAndDisplayFormPerBank) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.bank) + " / " + c.account);
        EXPECT_EQ(DisplayForm(c.bank, c.account), c.shown);
        EXPECT_EQ(IsValid(c.bank, c.account), *c.shown != '\0');
    }
}

TEST(NumcheckRules, StoredAndDigitsOnlyFormsAgree) {
    // Every valid case again, written the ways the tables and typed input hold it.
    for (const Case& c : kCases) {
        if (*c.shown == '\0') continue;
        SCOPED_TRACE(std::string(c.bank) + " / " + c.account);
        const std::string digits = c.account;
        const std::string variants[] = {
            c.shown,                                       // stored display form
            digits.substr(0, 2) + "-" + digits.substr(2),  // hyphen in another place
            "-" + digits.substr(0, 5) + "--" + digits.substr(5) + "-",
            " " + digits.substr(0, 4) + " " + digits.substr(4) + " ",  // blanks
        };
        for (const std::string& v : variants) {
            EXPECT_TRUE(IsValid(c.bank, v)) << v;
            EXPECT_EQ(DisplayForm(c.bank, v), c.shown) << v;
            EXPECT_EQ(DisplayForm(c.bank, DisplayForm(c.bank, v)), c.shown) << v;
        }
    }
}

TEST(NumcheckRules, VeryLongInputIsRefused) {
    EXPECT_FALSE(AccountDigits(std::string(kMaxDigits + 1, '1')));
    EXPECT_TRUE(AccountDigits(std::string(kMaxDigits, '1')));
    EXPECT_TRUE(AccountDigits(std::string(100000, '-') + "12345678901"));
    EXPECT_FALSE(IsValid("99", std::string(100000, '7')));
    EXPECT_EQ(DisplayForm("11", std::string(100000, '7')), "");
}

TEST(NumcheckRules, TableIsConsistent) {
    // A duplicate code or two masks of one length would leave a rule that can never apply.
    std::set<std::string_view> codes;
    for (const BankRule& bank : KnownBanks()) {
        SCOPED_TRACE(std::string(bank.code));
        EXPECT_TRUE(codes.insert(bank.code).second);
        std::set<std::size_t> lengths;
        for (std::string_view mask : bank.masks) {
            if (mask.empty()) continue;
            EXPECT_EQ(mask.find_first_not_of("#-"), std::string_view::npos) << mask;
            EXPECT_NE(mask.front(), '-') << mask;
            EXPECT_NE(mask.back(), '-') << mask;
            EXPECT_EQ(mask.find("--"), std::string_view::npos) << mask;
            const auto n = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), '#'));
            EXPECT_LE(n, kMaxDigits) << mask;
            EXPECT_TRUE(lengths.insert(n).second) << mask;
        }
        EXPECT_FALSE(lengths.empty());
    }
}

}  // namespace
}  // namespace wardbank::numcheck
