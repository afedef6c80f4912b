/*
 * Encodes and decodes the sandbox protocol's lines. Fields are percent-encoded and joined by
 * single spaces, received lines are split and decoded back, and TakeLines cuts complete lines from
 * a receive buffer while bounding an unfinished one.
 */
#include "platform/dialup/sandbox_wire.h"

#include <charconv>

namespace platform::dialup {
namespace {

bool IsPlain(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '/' || c == ':';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// An empty field becomes "-", and a real "-" is not plain, so it goes out as "%2D" and the two
// never clash. Any other byte is written high nibble then low, so 0x2D gives kHex[2] and kHex[13].
std::string EncodeField(std::string_view raw) {
    if (raw.empty()) return "-";
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        if (IsPlain(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> DecodeField(std::string_view field) {
    if (field == "-") return std::string();
    if (field.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '%') {
            if (!IsPlain(static_cast<unsigned char>(c))) return std::nullopt;
            out += c;
            continue;
        }
        // Both hex digits must be present; the last index read is i + 2, so a trailing "%2" fails.
        if (i + 2 >= field.size()) return std::nullopt;
        const int hi = HexValue(field[i + 1]);
        const int lo = HexValue(field[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string JoinLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ' ';
        line += EncodeField(fields[i]);
    }
    line += '\n';
    return line;
}

std::optional<std::vector<std::string>> SplitLine(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at <= line.size()) {
        // The loop runs once past the last space. An empty line, a trailing space or a double
        // space therefore yields an empty field, which DecodeField refuses. For example, "OK a%20b
        // -" gives "OK", "a b" and "".
        const std::size_t end = std::min(line.find(' ', at), line.size());
        auto field = DecodeField(line.substr(at, end - at));
        if (!field) return std::nullopt;
        fields.push_back(std::move(*field));
        at = end + 1;
    }
    return fields;
}

std::optional<long long> FieldNumber(const std::string& field) {
    long long value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // from_chars accepts a leading '-' but no '+' or blanks, and ptr must reach the end, so "12x"
    // or " 1" give nothing.
    if (field.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool TakeLines(std::string* buffer, std::vector<std::string>* lines) {
    std::size_t start = 0;
    for (std::size_t nl; (nl = buffer->find('\n', start)) != std::string::npos; start = nl + 1)
        lines->push_back(buffer->substr(start, nl - start));
    buffer->erase(0, start);
    // Only the unfinished tail is left after erase, and it is what kMaxLine bounds.
    return buffer->size() <= kMaxLine;
}

}  // namespace platform::dialup
