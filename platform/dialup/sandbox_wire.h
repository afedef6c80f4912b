#pragma once
// The line protocol between the sandbox dial-up service (tools/dialuphost) and its client
// (SandboxService). One line a message, fields separated by one blank:
//   request   VERB field...
//   reply     OK field...  |  ERR code field...
//   report    EVENT handle state error     (only after the reply of the DIAL that started it)
// A field is percent-encoded: every byte outside [A-Za-z0-9._/:] becomes %XX, and an empty
// field is written "-". Lines are limited to kMaxLine bytes; a longer one is refused.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dialup {

inline constexpr std::size_t kMaxLine = 64 * 1024;

std::string EncodeField(std::string_view raw);
// Nothing when the field is not in the encoded form.
std::optional<std::string> DecodeField(std::string_view field);

// The encoded fields joined into one line with its line end.
std::string JoinLine(const std::vector<std::string>& fields);
// A line without its line end split and decoded; nothing when a field is malformed.
std::optional<std::vector<std::string>> SplitLine(std::string_view line);

// Whole decimal numbers of a field; nothing for anything else or out of range.
std::optional<long long> FieldNumber(const std::string& field);

// Cuts complete lines off the front of a receive buffer. False when the buffer holds more
// than kMaxLine bytes without a line end.
bool TakeLines(std::string* buffer, std::vector<std::string>* lines);

}  // namespace platform::dialup
