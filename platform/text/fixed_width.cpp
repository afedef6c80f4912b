/*
 * Builds and reads the fields of fixed-width records whose widths count CP949 bytes. The writers
 * pad text with blanks on the right and numbers with '0' on the left, and cut anything longer at
 * the byte width; TextField first converts UTF-8 with ToCp949, then does what TextFieldCp949 does.
 * The readers take a field's bytes through FieldAt, which never reaches past the record. TextAt
 * then decodes them with FromCp949, and NumberAt parses the digits with an overflow check.
 */
#include "platform/text/fixed_width.h"

#include <limits>

#include "platform/text/cp949.h"

namespace platform::text {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

std::string TextField(std::string_view utf8, std::size_t width) {
    return TextFieldCp949(ToCp949(utf8), width);
}

std::string TextFieldCp949(std::string_view cp949, std::size_t width) {
    // The cut ignores character boundaries and may split a two-byte character; resize then pads a
    // shorter value, e.g. "AB" at width 5 gives "AB   ".
    std::string bytes(cp949.substr(0, width));
    bytes.resize(width, ' ');
    return bytes;
}

std::string NumberField(std::string_view digits, std::size_t width) {
    std::string plain;
    plain.reserve(digits.size());
    for (char c : digits)
        if (c != ',') plain.push_back(c);
    // Only commas are dropped, so "1,234" at width 6 gives "001234".
    if (plain.size() >= width) return plain.substr(0, width);
    return std::string(width - plain.size(), '0') + plain;
}

std::string NumberField(std::int64_t value, std::size_t width) {
    return NumberField(std::to_string(value), width);
}

std::string_view FieldAt(std::string_view record, std::size_t offset, std::size_t width) {
    if (offset >= record.size()) return {};
    return record.substr(offset, width);
}

std::string TextAt(std::string_view record, std::size_t offset, std::size_t width) {
    std::string_view raw = FieldAt(record, offset, width);
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    return FromCp949(raw);
}

std::optional<std::int64_t> NumberAt(std::string_view record, std::size_t offset,
                                     std::size_t width) {
    std::string_view raw = TrimBlanks(FieldAt(record, offset, width));
    if (raw.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : raw) {
        if (c < '0' || c > '9') return std::nullopt;
        // Refuses the digit when value * 10 + digit would pass the int64 maximum, so a field of
        // many digits gives no value instead of wrapping.
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace platform::text
