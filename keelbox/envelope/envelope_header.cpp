/*
 * Writes and reads the fixed-width header lines of envelope documents, including the tag checks,
 * the sender and ten-digit length fields, new headers built from a login and a receiver list, the
 * old receiver layout and its conversion, and the forms with a new or compressed length. Fields
 * are cut by offset, numbers are zero-padded by Digits, and text fields are padded through
 * TextFieldCp949.
 */
#include "keelbox/envelope/envelope_header.h"

#include <cstdio>

#include "platform/text/ascii.h"
#include "platform/text/fixed_width.h"

namespace keelbox::envelope {
namespace {

// Zero-pads to width but never cuts, so 1234 at width 3 gives "1234" and the field grows.
std::string Digits(std::uint64_t value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llu", width, static_cast<unsigned long long>(value));
    return buffer;
}

// printf's "%w.ws": cut to w, blanks before.
std::string RightField(std::string_view value, std::size_t width) {
    std::string out(value.substr(0, width));
    // The substr keeps the size at most width, so the subtraction cannot wrap; "ab" at width 7
    // gives five blanks then "ab".
    out.insert(0, width - out.size(), ' ');
    return out;
}

std::string_view Piece(std::string_view line, std::size_t offset, std::size_t width) {
    return platform::text::FieldAt(line, offset, width);
}

}  // namespace

bool StartsWithNoCase(std::string_view line, std::string_view tag) {
    return line.size() >= tag.size() &&
           platform::text::EqualsNoCase(line.substr(0, tag.size()), tag);
}

bool IsEnvelopeHeader(std::string_view line) {
    return StartsWithNoCase(line, kNeHead) || StartsWithNoCase(line, kSmHead);
}

bool SenderMatches(std::string_view line, std::size_t offset, std::string_view loginId) {
    std::string_view field = Piece(line, offset, 7);
    return field.size() == 7 &&
           platform::text::EqualsNoCase(field, platform::text::TextFieldCp949(loginId, 7));
}

std::string_view LengthField(std::string_view line) {
    return Piece(line, kLengthOffset, 10);
}

std::optional<std::uint64_t> BodyLength(std::string_view line) {
    std::string_view field = LengthField(line);
    // A line too short for all ten characters has no length, and neither does a negative number.
    if (field.size() != 10) return std::nullopt;
    auto value = platform::text::NumberAt(field, 0, 10);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

long LengthForMessage(std::string_view line) {
    std::string_view field = LengthField(line);
    std::size_t i = 0;
    // This is only for messages: blanks and tabs are skipped, then digits are read up to the first
    // other character, so "  12x" gives 12 and a field with no digits gives 0.
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + (field[i] - '0');
    return value;
}

std::optional<std::string> GeneratedHeader(bool binary, std::uint64_t length,
                                           std::string_view loginId, std::string_view docName,
                                           std::string_view receivers) {
    std::size_t count = 0;
    for (char c : receivers)
        if (c == ';') ++count;
    // Each ';' counts one receiver; more than kMaxReceivers gives no header.
    if (count > static_cast<std::size_t>(kMaxReceivers)) return std::nullopt;
    std::string header(kNeHead);
    header += binary ? "1B" : "1N";
    header += Digits(length, 10);
    header += std::string(10, ' ');
    header += platform::text::TextFieldCp949(loginId, 10);
    header += platform::text::TextFieldCp949(docName, 6);
    header += Digits(count, 3);
    for (std::size_t j = 0; j < count; ++j) {
        // Ids are taken at 8-character steps and cut to 7, so "ABCDEFG;HIJKLMN;" gives count 2 and
        // the ids ABCDEFG and HIJKLMN; a step past the end gives a blank field.
        std::string_view id = 8 * j < receivers.size() ? receivers.substr(8 * j) : "";
        header += RightField(id, 7) + "   ";
    }
    header += "\r\n";
    return header;
}

std::string HeaderWithLength(std::string_view line, std::uint64_t length) {
    // Only 'B' or 'b' at offset 11 keeps the binary mark, and any other letter becomes N; the
    // length is rewritten and the rest is kept from offset 22 on.
    const bool binary = line.size() > 11 && (line[11] == 'B' || line[11] == 'b');
    std::string out(line.substr(0, 10));
    out += binary ? "1B" : "1N";
    out += Digits(length, 10);
    if (line.size() > 22) out += line.substr(22);
    return out;
}

int OldReceiverCount(std::string_view line) {
    auto value = platform::text::NumberAt(Piece(line, 25, 3), 0, 3);
    return value ? static_cast<int>(*value) : 0;
}

std::optional<OldHeader> ParseOldHeader(std::string_view line) {
    auto count = platform::text::NumberAt(Piece(line, 25, 3), 0, 3);
    // The count is read at offset 25, and the line must hold 28 characters plus 8 per receiver, so
    // a count of 2 needs 44.
    if (line.size() < 28 || !count || *count < 0) return std::nullopt;
    const auto k = static_cast<std::size_t>(*count);
    if (line.size() < 28 + 8 * k) return std::nullopt;
    OldHeader old;
    old.sender = std::string(Piece(line, 10, 7));
    old.docName = std::string(Piece(line, 18, 5));
    old.receiverCount = static_cast<int>(k);
    for (std::size_t j = 0; j < k; ++j)
        old.receivers.emplace_back(Piece(line, 28 + 8 * j, 7));
    return old;
}

std::string ConvertedHeader(const OldHeader& old, std::uint64_t bodyLength) {
    std::string header(kNeHead);
    header += "1N";
    header += Digits(bodyLength, 10);
    header += std::string(10, ' ');
    header += RightField(old.sender, 7) + "   ";
    header += RightField(old.docName, 5) + " ";
    header += Digits(static_cast<std::uint64_t>(old.receiverCount), 3);
    for (const std::string& id : old.receivers)
        header += RightField(id, 7) + "   ";
    header += "\r\n";
    return header;
}

std::string CompressedHeader(std::string_view line, std::uint64_t compressedLength) {
    // 'C' replaces the type letter, and the old length field stays in place before the compressed
    // length.
    std::string header(line.substr(0, 11));
    header += "C";
    header += LengthField(line);
    header += Digits(compressedLength, 10);
    if (line.size() > kSenderOffset) header += line.substr(kSenderOffset);
    return header;
}

}  // namespace keelbox::envelope
