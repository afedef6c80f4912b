#pragma once
// The key table of the stored communication passwords. The library scrambles with it and the
// client undoes it for the terminal program's settings, so both read it from here.
// Byte i of the table is kPasswordKeyBase + i.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace keelbox {

inline constexpr std::uint8_t kPasswordKeyBase = 0x3A;
inline constexpr std::size_t kPasswordKeyLength = 12;

inline constexpr std::array<std::uint8_t, kPasswordKeyLength> PasswordKey = [] {
    std::array<std::uint8_t, kPasswordKeyLength> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(kPasswordKeyBase + i);
    return key;
}();

// Byte i of the result is byte i of the text plus (or minus) PasswordKey[i], modulo 256. Only
// the first kPasswordKeyLength bytes are kept: stored passwords are at most that long.
inline std::string ScramblePassword(std::string_view plain) {
    std::string out(plain.substr(0, kPasswordKeyLength));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<std::uint8_t>(out[i]) + PasswordKey[i]);
    return out;
}

inline std::string UnscramblePassword(std::string_view stored) {
    std::string out(stored.substr(0, kPasswordKeyLength));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<std::uint8_t>(out[i]) - PasswordKey[i]);
    return out;
}

}  // namespace keelbox
