#pragma once
// How replies are read: by plain text search for one element at a time, never by parsing the
// whole document. The host's replies are outside input; nothing here reads past the text.

#include <optional>
#include <string_view>

namespace keelbox {

// The text between the first "<name>" and the next "</name>" after it; up to the end of the
// document when the closing tag is missing; empty when the opening tag is missing.
std::string_view ElementText(std::string_view document, std::string_view name);

// The same with blanks (space, tab, CR, LF) trimmed on both sides, as TYPE and the elements
// of a named reply are read.
std::string_view TrimmedElementText(std::string_view document, std::string_view name);

// A decimal number as the host writes sizes: an optional sign and digits, blanks around them
// allowed. Empty for anything else or a value beyond 32 bits; callers treat that like 0.
std::optional<long long> ParseSizeText(std::string_view text);

}  // namespace keelbox
