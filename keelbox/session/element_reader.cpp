/*
 * Reads element text out of reply documents by plain substring search, without any XML parsing,
 * and parses decimal size texts.
 */
#include "keelbox/session/element_reader.h"

#include <string>

namespace keelbox {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// Only the first exact "<name>" is found, so a tag with attributes or other spacing is not
// matched. ElementText("<A>1</A>", "A") gives "1", and without a closing tag the rest of the
// document is returned.
std::string_view ElementText(std::string_view document, std::string_view name) {
    if (name.empty()) return {};
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t start = document.find(open);
    if (start == std::string_view::npos) return {};
    const std::size_t from = start + open.size();
    const std::size_t end = document.find(close, from);
    if (end == std::string_view::npos) return document.substr(from);
    return document.substr(from, end - from);
}

std::string_view TrimmedElementText(std::string_view document, std::string_view name) {
    return Trim(ElementText(document, name));
}

// " -42 " gives -42 and "-0" gives 0; "", "+", "4x" and anything above 2147483647 give nothing.
// Stopping at that limit keeps the accumulation from overflowing.
std::optional<long long> ParseSizeText(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 0x7fffffffLL) return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace keelbox
