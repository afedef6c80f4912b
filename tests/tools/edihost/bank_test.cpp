/*
 * Checks the bank answer to a transfer request and the rules file behind it. AnswerTransferRequest
 * looks up each row's account in BankRules, writes the flag and code into the row, recounts each
 * block's tail, and reports totals for rows, transfers and failures.
 */
#include "tools/edihost/bank.h"

#include <gtest/gtest.h>

#include "tests/tools/edihost/fixtures.h"

namespace edihost {
namespace {

using namespace test;

TEST(BankAnswer, AppliesRulesRowByRowAndTotalsEachBlock) {
    // Row 1 matches only the '*' default (Y0000). Row 2 matches 22222222222 once its dashes are
    // dropped (X0012). Row 3 matches 333 (N0031). Only the Y row counts as transferred.
    const BankRules rules = BankRules::Parse("333 N 0031\n22222222222 X 0012\n* Y 0000\n");
    const std::string ap300 =
        Ap300Head("G001", "20240110", "4") + Ap300Row(1, "11111111111", "101", "1001", 50000) +
        Ap300Row(2, "222-222-22222", "101", "1002", 70000) + Ap300Tail(2, 120000) +
        "99 other kind\r\n" + Ap300Head("G002", "20240110", "5") +
        Ap300Row(1, "3-3-3", "102", "1", 1000) + Ap300Tail(1, 1000);
    std::string error;
    auto a = AnswerTransferRequest(ap300, rules, &error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->rows, 3);
    EXPECT_EQ(a->transferred, 1);
    EXPECT_EQ(a->failed, 2);
    const std::string& d = a->document;
    ASSERT_EQ(d.size(), 7u * 100);                        // the unknown line is dropped
    EXPECT_EQ(d.substr(0, 98), ap300.substr(0, 98));      // "11" unchanged
    EXPECT_EQ(d.substr(100, 93), ap300.substr(100, 93));  // row data unchanged
    EXPECT_EQ(d.substr(100 + 93, 5), "Y0000");
    EXPECT_EQ(d.substr(200 + 93, 5), "X0012");
    EXPECT_EQ(d.substr(300, 29), ap300.substr(300, 29));  // "33" counts kept
    // The tail now splits the block into one transferred row of 50000 and one failed row of 70000.
    // Each is written as a seven-digit count and a thirteen-digit amount.
    EXPECT_EQ(d.substr(300 + 29, 40),
              std::string("0000001") + "0000000050000" + "0000001" + "0000000070000");
    EXPECT_EQ(d.substr(500 + 93, 5), "N0031");
    // The second block's only row failed, so its transferred count and amount are zero.
    EXPECT_EQ(d.substr(600 + 29, 40),
              std::string("0000000") + "0000000000000" + "0000001" + "0000000001000");
}

TEST(BankAnswer, RefusesDocumentsWithoutRowsOrWithBadAmounts) {
    const BankRules rules;
    std::string error;
    EXPECT_FALSE(AnswerTransferRequest("", rules, &error));
    EXPECT_FALSE(
        AnswerTransferRequest(Ap300Head("G", "20240101", "1") + Ap300Tail(0, 0), rules, &error));
    std::string row = Ap300Row(1, "1", "1", "1", 5);
    // A letter in the amount field at column 79 must fail the whole request with a message.
    row.replace(79, 7, "12a4567");
    EXPECT_FALSE(AnswerTransferRequest(row, rules, &error));
    EXPECT_FALSE(error.empty());
    // A short row is blank-filled to its full width before the result is written.
    auto a = AnswerTransferRequest("22000013512345678901234" + std::string(56, ' ') + "0000005",
                                   rules, &error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->document.size(), 100u);
    EXPECT_EQ(a->document.substr(93, 7), "Y0000\r\n");
}

// Two of the lines are counted as skipped. The default and the 333 line still take effect, and
// their lowercase flags are read as uppercase.
TEST(BankRulesFile, ParsesDefaultsAndSkipsMalformedLines) {
    int skipped = 0;
    const BankRules r =
        BankRules::Parse("# c\n* n 9999\n111 XY 1\n222 X 12345\n333 x 7\n", &skipped);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(r.For("999").flag, 'N');
    EXPECT_EQ(r.For("999").code, "9999");
    // Blanks and dashes are ignored when the account is looked up, so ' 3-3-3 ' finds 333.
    EXPECT_EQ(r.For(" 3-3-3 ").flag, 'X');
    // With no rules at all, the default code is 0000.
    EXPECT_EQ(BankRules().For("1").code, "0000");
}

}  // namespace
}  // namespace edihost
