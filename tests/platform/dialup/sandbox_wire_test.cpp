// The sandbox service's line protocol: fields survive any bytes, and malformed lines are
// refused rather than read as something else.

#include "platform/dialup/sandbox_wire.h"

#include <gtest/gtest.h>

namespace platform::dialup {
namespace {

TEST(SandboxWire, FieldsOfAnyBytesTravelAndMalformedOnesAreRefused) {
    const std::vector<std::string> fields{
        "DIAL", "아던트EDI", ",9,,1234567", "", "-", std::string("a b\n%\0z", 7), "%41"};
    const std::string line = JoinLine(fields);
    ASSERT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(SplitLine(line.substr(0, line.size() - 1)), fields);

    for (const char* bad : {"OK %4", "OK %zz", "OK a\tb", "OK  x", "OK ", "OK -%"})
        EXPECT_EQ(SplitLine(bad), std::nullopt) << bad;
    EXPECT_EQ(FieldNumber("691"), 691);
    EXPECT_EQ(FieldNumber("69x"), std::nullopt);
    EXPECT_EQ(FieldNumber(""), std::nullopt);
}

TEST(SandboxWire, LinesAreCutOffTheBufferAndAnEndlessOneIsRefused) {
    std::string buffer = "A 1\nB 2\nC";
    std::vector<std::string> lines;
    ASSERT_TRUE(TakeLines(&buffer, &lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"A 1", "B 2"}));
    EXPECT_EQ(buffer, "C");
    buffer.assign(kMaxLine + 1, 'x');
    EXPECT_FALSE(TakeLines(&buffer, &lines));
}

}  // namespace
}  // namespace platform::dialup
