#include "keelbox/crypto/server_key.h"

namespace keelbox {

std::optional<RsaPublicKey> ParseServerKey(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kServerKeySize) return std::nullopt;
    const std::size_t bits = (std::size_t{bytes[0]} << 8) | bytes[1];
    const std::size_t min_bits = (kMinServerModulusBytes - 1) * 8 + 1;
    if (bits < min_bits || bits > kMaxServerModulusBits) return std::nullopt;

    auto modulus = bytes.subspan(2, kServerKeyFieldSize);
    auto exponent = bytes.subspan(2 + kServerKeyFieldSize, kServerKeyFieldSize);
    auto key = RsaPublicKey::Create(modulus, exponent);
    // The stated length decides the envelope size the host expects; a modulus of another
    // length would make the two sides disagree.
    if (!key || key->ModulusBits() != bits) return std::nullopt;
    return key;
}

}  // namespace keelbox
