#pragma once
// The envelope header line that heads every EDI document, and the older header form that the
// header check converts. Pure functions over CP949 bytes; no file access here.
//
//   offset 0  "<<NEHEAD>>"   10 "1"   11 form N/B/C   12 body length (10 digits)
//          22 compressed length or ten blanks   32 sender (10)   42 document (6)
//          48 receiver count (3)   51 receivers, 10 bytes each (ID of 7 and three blanks)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keelbox::envelope {

inline constexpr std::string_view kNeHead = "<<NEHEAD>>";
inline constexpr std::string_view kSmHead = "<<SMHEAD>>";
inline constexpr std::string_view kOldHead = "<<HEADER>>";
inline constexpr std::string_view kUnknownLength = "0000000000";
inline constexpr std::size_t kSenderOffset = 32;
inline constexpr std::size_t kLengthOffset = 12;
inline constexpr int kMaxReceivers = 999;

// Longest header line read: 999 receivers of 10 bytes after the fixed part, and the line end.
// (An older header line is shorter.)
inline constexpr std::size_t kMaxHeaderLine = 51 + 10 * kMaxReceivers + 2;

bool StartsWithNoCase(std::string_view line, std::string_view tag);

// "<<NEHEAD>>" or "<<SMHEAD>>", case ignored.
bool IsEnvelopeHeader(std::string_view line);

// The sender field at the offset equals the login ID in its first 7 characters, case
// ignored; an ID shorter than 7 compares as if padded with blanks.
bool SenderMatches(std::string_view line, std::size_t offset, std::string_view loginId);

// The 10-byte body-length field as it stands (shorter when the line is).
std::string_view LengthField(std::string_view line);

// The body length: the digits of the field (blanks around them allowed); nothing otherwise.
std::optional<std::uint64_t> BodyLength(std::string_view line);

// The body length as the C library's atol reads it (leading digits, 0 when none), for the
// messages that quote a broken field.
long LengthForMessage(std::string_view line);

// A generated header: form "B" for binary documents, else "N"; the receivers text holds 7
// characters and ";" per receiver. Nothing when it names more than 999 receivers.
std::optional<std::string> GeneratedHeader(bool binary, std::uint64_t length,
                                           std::string_view loginId, std::string_view docName,
                                           std::string_view receivers);

// The header line with its unknown body length filled in; the form letter becomes "1B" for a
// binary document ("B" or "b") and "1N" for anything else.
std::string HeaderWithLength(std::string_view line, std::uint64_t length);

struct OldHeader {
    std::string sender;   // 7 bytes
    std::string docName;  // 5 bytes
    int receiverCount = 0;
    std::vector<std::string> receivers;  // 7 bytes each
};

// The receiver count of an older header line, as far as it can be read (for its message).
int OldReceiverCount(std::string_view line);

// An older header line parsed; nothing when the line is too short for its receivers.
std::optional<OldHeader> ParseOldHeader(std::string_view line);

// The envelope header that replaces an older one; converted documents are text ("1N").
std::string ConvertedHeader(const OldHeader& old, std::uint64_t bodyLength);

// The header of a compressed document: form "C", the uncompressed length kept at offset 12
// and the compressed length at offset 22.
std::string CompressedHeader(std::string_view line, std::uint64_t compressedLength);

}  // namespace keelbox::envelope
