/*
 * Converts passwords between plain text and their stored forms. ScramblePassword and
 * UnscramblePassword give the scrambled text, which is kept either as kPasswordKeyLength bytes
 * padded with zeros or as text cut at its first zero byte. The PPP values use a hex text instead:
 * a length digit, then one pair per key position, adding PasswordKey to each byte and filling the
 * unused positions with random bytes. The helpers in the anonymous namespace serve only the PPP
 * encode and decode pair.
 */
#include "keelbox/frame/stored_password.h"

#include <array>

namespace keelbox {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Accepts both cases and gives -1 for anything else; DecodePppText uses the negative value to
// reject the whole text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendHexByte(std::string& out, std::uint8_t byte) {
    // The high nibble goes first, so byte 0x3A becomes "3a".
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

// Random filler bytes from 0 to 254: a drawn 255 is drawn again, so every value stays equally
// likely.
bool FillerBytes(RandomSource& random, std::array<std::uint8_t, kPasswordKeyLength>& out) {
    std::size_t filled = 0;
    std::array<std::uint8_t, kPasswordKeyLength> drawn{};
    // At most 64 draws, so a source that keeps giving 0xFF ends in false instead of looping
    // forever.
    for (int round = 0; filled < out.size() && round < 64; ++round) {
        if (!random.Fill(drawn)) return false;
        for (std::uint8_t b : drawn)
            if (b != 0xFF && filled < out.size()) out[filled++] = b;
    }
    return filled == out.size();
}

}  // namespace

std::vector<std::uint8_t> PasswordBinFor(std::string_view plain) {
    std::string scrambled = ScramblePassword(plain);
    // The zero bytes left after the scrambled text mark its end for PasswordFromBin.
    std::vector<std::uint8_t> out(kPasswordKeyLength, 0);
    for (std::size_t i = 0; i < scrambled.size(); ++i)
        out[i] = static_cast<std::uint8_t>(scrambled[i]);
    return out;
}

std::string PasswordFromBin(const std::vector<std::uint8_t>& stored) {
    std::string scrambled;
    // Stops at the first zero, at the vector's end or after kPasswordKeyLength bytes, whichever
    // comes first.
    for (std::size_t i = 0; i < stored.size() && i < kPasswordKeyLength && stored[i] != 0; ++i)
        scrambled.push_back(static_cast<char>(stored[i]));
    return UnscramblePassword(scrambled);
}

std::string PasswordFromText(std::string_view stored) {
    // Only the text before a zero byte counts; without one the whole view is used.
    std::size_t end = stored.find('\0');
    if (end != std::string_view::npos) stored = stored.substr(0, end);
    return UnscramblePassword(stored);
}

std::optional<std::string> EncodePppText(std::string_view plain, RandomSource& random) {
    // An empty value is allowed: digit '2' followed by kPasswordKeyLength pairs that are all
    // filler.
    if (plain.size() > kPasswordKeyLength) return std::nullopt;
    std::array<std::uint8_t, kPasswordKeyLength> filler{};
    if (!FillerBytes(random, filler)) return std::nullopt;
    std::string out;
    // The length plus 2 indexes the digit table, so length 0 gives '2' and length 12 gives 'e'.
    out.push_back(kHexDigits[plain.size() + 2]);
    for (std::size_t i = 0; i < kPasswordKeyLength; ++i) {
        if (i < plain.size())
            AppendHexByte(out, static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) +
                                                         PasswordKey[i]));
        else
            AppendHexByte(out, filler[i - plain.size()]);
    }
    return out;
}

std::optional<std::string> DecodePppText(std::string_view stored) {
    // Requires exactly 1 + 2 × 12 = 25 characters. Upper-case digits pass here and decode the same
    // as lower-case ones.
    if (stored.size() != kPppTextLength) return std::nullopt;
    for (char c : stored)
        if (HexValue(c) < 0) return std::nullopt;
    // A leading '0' or '1' gives a negative length and is rejected. The pairs past the length are
    // filler and are never read.
    int length = HexValue(stored[0]) - 2;
    if (length < 0 || length > static_cast<int>(kPasswordKeyLength)) return std::nullopt;
    std::string out;
    for (int i = 0; i < length; ++i) {
        int byte = HexValue(stored[1 + 2 * i]) * 16 + HexValue(stored[2 + 2 * i]);
        // Subtracting the key wraps back through uint8_t, undoing the addition EncodePppText made.
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(byte - PasswordKey[i])));
    }
    return out;
}

}  // namespace keelbox
