#pragma once
// Fixed-width record fields. Widths count CP949 bytes; every writer returns CP949 bytes of
// exactly the asked width, and every reader stays inside the record it is given.
//
// The writers follow the byte rule of the records exchanged with the bank and the EDI host:
// a value longer than its field is cut at the byte width, even in the middle of a two-byte
// character. Everything written into such a record goes through TextField, TextFieldCp949
// or NumberField. The client's PadText and PadZero (client/log/text.h) are the other rule:
// they never split a character, and are not for these records.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// text(n): the value left-justified and filled with blanks to n bytes; a longer value is cut
// to its first n bytes, even when that splits a two-byte character.
std::string TextField(std::string_view utf8, std::size_t width);
// The same for a value that is already CP949 bytes (read from a record, a header or the
// library's settings); the bytes are taken as they are.
std::string TextFieldCp949(std::string_view cp949, std::size_t width);

// number(n): the decimal digits right-justified and filled with "0" on the left to n bytes;
// a longer value is cut to its first n bytes. Grouping commas are removed first.
std::string NumberField(std::string_view digits, std::size_t width);
std::string NumberField(std::int64_t value, std::size_t width);

// The raw bytes of a field; a field reaching past the record gives only what the record has.
std::string_view FieldAt(std::string_view record, std::size_t offset, std::size_t width);

// A text field decoded to UTF-8 with its filling blanks removed on the right.
std::string TextAt(std::string_view record, std::size_t offset, std::size_t width);

// A number field: blanks around it are ignored; anything else but digits gives no value.
std::optional<std::int64_t> NumberAt(std::string_view record, std::size_t offset,
                                     std::size_t width);

}  // namespace platform::text
