// The staged shared library, loaded by name and called through its C exports exactly as the
// client calls it.
#include <gtest/gtest.h>

#include <QLibrary>
#include <cstring>
#include <string>

#include "interfaces/numcheck.h"

namespace {

using IsValidFn = int (*)(const char*, const char*);
using HyphenateFn = void (*)(const char*, const char*, char*);

// Each test loads libnumcheck.so and resolves both exports; the ASSERTs stop the test before a
// null function pointer could be called.
class NumcheckLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        library_.setFileName(WB_PROGRAM_DIR "/libnumcheck.so");
        ASSERT_TRUE(library_.load()) << library_.errorString().toStdString();
        isValid_ = reinterpret_cast<IsValidFn>(library_.resolve("NumcheckIsValid"));
        hyphenate_ = reinterpret_cast<HyphenateFn>(library_.resolve("Hyphenate"));
        ASSERT_NE(isValid_, nullptr);
        ASSERT_NE(hyphenate_, nullptr);
    }

    // As the client calls it: a 256-byte buffer whose first byte is set to 0.
    std::string Hyphenated(const char* bank, const char* account) {
        // Every byte after the first is set to 'x', so any write beyond the first byte shows up.
        char buffer[NUMCHECK_OUTPUT_SIZE];
        std::memset(buffer, 'x', sizeof buffer);
        buffer[0] = '\0';
        hyphenate_(bank, account, buffer);
        // Requiring a terminator inside the 256 bytes keeps the conversion to std::string from
        // reading past the buffer.
        EXPECT_NE(std::memchr(buffer, '\0', sizeof buffer), nullptr);
        return buffer;
    }

    QLibrary library_;
    IsValidFn isValid_ = nullptr;
    HyphenateFn hyphenate_ = nullptr;
};

// Only the low byte of the result is compared. The hyphenated form of the same number must give
// the same low byte, and a 5-digit number must give zero.
TEST_F(NumcheckLibrary, ValidNumberPassesTheLowByteTest) {
    const int result = isValid_("12", "1234567890123");
    EXPECT_NE(result & 0xFF, 0);
    EXPECT_EQ(isValid_("12", "123456-78-90123") & 0xFF, result & 0xFF);
    EXPECT_EQ(isValid_("12", "12345") & 0xFF, 0);
}

TEST_F(NumcheckLibrary, HyphenateWritesTheDisplayForm) {
    EXPECT_EQ(Hyphenated("12", "1234567890123"), "123456-78-90123");
    // Hyphens and blanks in the input are dropped before the bank's mask is applied.
    EXPECT_EQ(Hyphenated("12", "1-2-3-4-5-6-7-8-9-0-1-2-3"), "123456-78-90123");
    EXPECT_EQ(Hyphenated("35", "12 34 567890"), "12-34-567890");
}

TEST_F(NumcheckLibrary, InvalidNumberLeavesTheBufferUntouched) {
    const std::string longInput(100000, '1');
    // A 100000-digit input is refused like any invalid number.
    for (const char* account : {"12345", "1234567890A", "", longInput.c_str()}) {
        char buffer[NUMCHECK_OUTPUT_SIZE];
        std::memset(buffer, 'x', sizeof buffer);
        buffer[0] = '\0';
        hyphenate_("12", account, buffer);
        EXPECT_EQ(buffer[0], '\0');
        // buffer[1] still being 'x' shows that not even an empty string was written.
        EXPECT_EQ(buffer[1], 'x');  // not even a terminator written past the first byte
    }
}

// A null bank or account gives a zero low byte and writes nothing. A null output buffer only has
// to return without crashing.
TEST_F(NumcheckLibrary, NullPointersAreNotValidAndWriteNothing) {
    EXPECT_EQ(isValid_(nullptr, "1234567890123") & 0xFF, 0);
    EXPECT_EQ(isValid_("12", nullptr) & 0xFF, 0);
    char buffer[NUMCHECK_OUTPUT_SIZE] = {};
    hyphenate_(nullptr, "1234567890123", buffer);
    hyphenate_("12", nullptr, buffer);
    EXPECT_EQ(buffer[0], '\0');
    hyphenate_("12", "1234567890123", nullptr);
}

}  // namespace
