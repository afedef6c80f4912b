#pragma once
// The encrypted packet: one header byte 0x80 + p, then the plaintext and p zero bytes (p from
// 0 to 15, so the body is a whole number of 16-byte blocks), each block encrypted on its own
// with SEED. An empty plaintext is the single byte 0x80.

#include <cstdint>
#include <optional>
#include <span>

#include "keelbox/crypto/secure_memory.h"
#include "keelbox/crypto/seed.h"

namespace keelbox {

inline constexpr std::uint8_t kCipherHeaderBase = 0x80;

// Empty only when the cipher has no key or memory runs out.
std::optional<SecureBytes> SeedEncryptPacket(const Seed& cipher,
                                             std::span<const std::uint8_t> plaintext);

// Refused when the length is not 16b + 1, the header byte lies outside 0x80..0x8F, the
// padding count exceeds the body, or the cipher has no key.
std::optional<SecureBytes> SeedDecryptPacket(const Seed& cipher,
                                             std::span<const std::uint8_t> packet);

}  // namespace keelbox
