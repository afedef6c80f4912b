/*
 * Builds and checks the packet header: PackPacketHeader writes the tag and a ten-digit zero-padded
 * length, PackPacket appends the payload, and UnpackPacketLength reads those digits back under a
 * size cap.
 */
#include "keelbox/session/packet_framing.h"

#include <cstdio>

namespace keelbox {

std::string PackPacketHeader(std::size_t length) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%010zu", length);
    return std::string(kSizeTag) + digits;
}

std::string PackPacket(std::string_view payload) {
    std::string packet = PackPacketHeader(payload.size());
    packet.append(payload);
    return packet;
}

bool IsSizeTag(std::string_view tag) {
    return tag == kSizeTag;
}

std::optional<std::size_t> UnpackPacketLength(std::string_view digits) {
    if (digits.size() != kSizeDigits) return std::nullopt;
    std::size_t length = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        length = length * 10 + static_cast<std::size_t>(c - '0');
        // The cap is checked after every digit, so "0016777217" is refused at its last digit
        // before the value grows further.
        if (length > kMaxPacketLength) return std::nullopt;
    }
    return length;
}

}  // namespace keelbox
