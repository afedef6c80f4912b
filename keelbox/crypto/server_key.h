#pragma once
// The host's RSA public key as it arrives at the start of a session (258 bytes):
//   0   2    modulus length in bits, most significant byte first
//   2   128  modulus, big-endian, right-aligned
//   130 128  public exponent, big-endian, right-aligned

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "keelbox/crypto/rsa.h"

namespace keelbox {

inline constexpr std::size_t kServerKeySize = 258;
inline constexpr std::size_t kServerKeyFieldSize = 128;
// The envelope carries an 8-byte DES key, so the modulus needs 8 + 11 bytes at least.
inline constexpr std::size_t kMinServerModulusBytes = 19;
inline constexpr std::size_t kMaxServerModulusBits = 1024;

// Reads a received server key. Refused when the length is not 258 bytes, when the stated bit
// length is outside 19 bytes .. 1024 bits or differs from the modulus actually sent, or when
// the modulus and exponent do not form a usable public key.
std::optional<RsaPublicKey> ParseServerKey(std::span<const std::uint8_t> bytes);

}  // namespace keelbox
