/*
 * Parses a line-settings text into SerialSettings: Fields splits it at commas and trims each part,
 * Number and ParityOf read single fields, and ParseSerialSettings accepts the text only when there
 * are four fields and each value is in its range.
 */
#include "platform/serial/serial_settings.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

namespace platform::serial {
namespace {

// The same speeds SpeedCode in serial_port.cpp turns into termios codes, so a parsed speed always
// has its own code there.
constexpr std::array kSpeeds{50,   75,   110,  134,   150,   200,   300,    600,    1200,   1800,
                             2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits at every comma and trims each part: "9600, n ,8,1" gives four fields, while a trailing
// comma adds an empty fifth that makes the count wrong.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t comma = text.find(',');
        fields.push_back(Trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos) return fields;
        text.remove_prefix(comma + 1);
    }
}

std::optional<int> Number(std::string_view field) {
    int value = 0;
    // from_chars takes no plus sign or blank, and the end check rejects trailing characters: "8x"
    // and "+8" both fail.
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<SerialSettings::Parity> ParityOf(std::string_view field) {
    // Exactly one letter, so "none" is refused.
    if (field.size() != 1) return std::nullopt;
    switch (std::tolower(static_cast<unsigned char>(field[0]))) {
        case 'n':
            return SerialSettings::Parity::None;
        case 'e':
            return SerialSettings::Parity::Even;
        case 'o':
            return SerialSettings::Parity::Odd;
        case 'm':
            return SerialSettings::Parity::Mark;
        case 's':
            return SerialSettings::Parity::Space;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<SerialSettings> ParseSerialSettings(std::string_view text) {
    std::vector<std::string_view> fields = Fields(text);
    if (fields.size() != 4) return std::nullopt;
    std::optional<int> speed = Number(fields[0]);
    std::optional<SerialSettings::Parity> parity = ParityOf(fields[1]);
    std::optional<int> dataBits = Number(fields[2]);
    std::optional<int> stopBits = Number(fields[3]);
    if (!speed || !parity || !dataBits || !stopBits) return std::nullopt;
    bool knownSpeed = false;
    for (int offered : kSpeeds)
        knownSpeed = knownSpeed || offered == *speed;
    // Data bits 5 to 8 and stop bits 1 or 2 are the values SizeBits and RawMode know how to apply.
    if (!knownSpeed || *dataBits < 5 || *dataBits > 8 || (*stopBits != 1 && *stopBits != 2)) {
        return std::nullopt;
    }
    return SerialSettings{*speed, *parity, *dataBits, *stopBits};
}

}  // namespace platform::serial
