#pragma once
// The packet on the wire: "size:", the payload length as ten zero-padded decimal digits, then
// the payload (the document text, or its encrypted form once the session key is in place).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace keelbox {

inline constexpr std::string_view kSizeTag = "size:";
inline constexpr std::size_t kSizeDigits = 10;
inline constexpr std::size_t kPacketHeaderSize = 15;
// Documents are a few hundred bytes; a length far beyond that is not a packet of this
// protocol and is refused before anything is allocated for it.
inline constexpr std::size_t kMaxPacketLength = 16u * 1024u * 1024u;

// "size:" and the length as ten digits ("size:%010d").
std::string PackPacketHeader(std::size_t length);

// The header followed by the payload.
std::string PackPacket(std::string_view payload);

// True when the five bytes are exactly "size:".
bool IsSizeTag(std::string_view tag);

// The length in the ten digits; empty when they are not all decimal digits or the length
// exceeds kMaxPacketLength.
std::optional<std::size_t> UnpackPacketLength(std::string_view digits);

}  // namespace keelbox
