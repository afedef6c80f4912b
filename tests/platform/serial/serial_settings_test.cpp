/*
 * Checks ParseSerialSettings against a table of "speed,parity,data bits,stop bits" texts. Accepted
 * texts give the expected SerialSettings: parity letters in either case, and spaces around fields
 * allowed. Every other text gives nullopt: missing or extra fields, a speed such as 9601, a
 * negative, non-digit or overflowing speed, a parity other than one letter of n/e/o/m/s, data bits
 * of 4 or 9, and stop bits of 0, 3 or 1.5.
 */
#include "platform/serial/serial_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform::serial {
namespace {

using Parity = SerialSettings::Parity;

struct SettingsCase {
    std::string text;
    // nullopt means the text must be refused.
    std::optional<SerialSettings> expected;
};

TEST(SerialSettings, ReadsTheFramingText) {
    const SettingsCase cases[] = {
        {"9600,n,8,1", SerialSettings{9600, Parity::None, 8, 1}},
        {"19200,E,7,2", SerialSettings{19200, Parity::Even, 7, 2}},
        {"115200,o,8,1", SerialSettings{115200, Parity::Odd, 8, 1}},
        {"2400,m,7,1", SerialSettings{2400, Parity::Mark, 7, 1}},
        {"300,S,5,2", SerialSettings{300, Parity::Space, 5, 2}},
        {" 57600 , n , 8 , 1 ", SerialSettings{57600, Parity::None, 8, 1}},
        {"", std::nullopt},
        {"9600", std::nullopt},
        {"9600,n,8", std::nullopt},
        {"9600,n,8,1,", std::nullopt},
        {"9601,n,8,1", std::nullopt},
        {"-9600,n,8,1", std::nullopt},
        {"96OO,n,8,1", std::nullopt},
        {",n,8,1", std::nullopt},
        {"9600,x,8,1", std::nullopt},
        {"9600,no,8,1", std::nullopt},
        {"9600,n,4,1", std::nullopt},
        {"9600,n,9,1", std::nullopt},
        {"9600,n,8,0", std::nullopt},
        {"9600,n,8,3", std::nullopt},
        {"9600,n,8,1.5", std::nullopt},
        {"99999999999999999999,n,8,1", std::nullopt},
    };
    for (const SettingsCase& c : cases) {
        // The quoted text names the failing case and shows its leading and trailing spaces.
        EXPECT_EQ(ParseSerialSettings(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace platform::serial
