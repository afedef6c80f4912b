/*
 * Converts plaintext into the SEED packet format and back. Encryption rounds the length up to
 * whole blocks, records the padding count in the header byte and encrypts the body in place in the
 * buffer it returns. Decryption checks length, header and padding count first, then decrypts a
 * copy in place and cuts the padding off. A missing key, bad input or a failed allocation yields
 * an empty optional.
 */
#include "keelbox/crypto/packet_cipher.h"

#include <algorithm>
#include <new>

namespace keelbox {

std::optional<SecureBytes> SeedEncryptPacket(const Seed& cipher,
                                             std::span<const std::uint8_t> plaintext) {
    if (!cipher.HasKey()) return std::nullopt;
    // Ceiling division: 20 bytes give 2 blocks and a 32-byte body, so the header is 0x80 + 12 =
    // 0x8C; an empty plaintext gives the lone byte 0x80.
    const std::size_t blocks = (plaintext.size() + Seed::kBlockSize - 1) / Seed::kBlockSize;
    const std::size_t body = blocks * Seed::kBlockSize;
    try {
        // Zero-initialised, so the bytes after the copied plaintext are the zero padding.
        SecureBytes packet(1 + body, 0);
        packet[0] = static_cast<std::uint8_t>(kCipherHeaderBase + (body - plaintext.size()));
        std::copy(plaintext.begin(), plaintext.end(), packet.begin() + 1);
        cipher.EncryptBlocks(packet.data() + 1, packet.data() + 1, blocks);
        return packet;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<SecureBytes> SeedDecryptPacket(const Seed& cipher,
                                             std::span<const std::uint8_t> packet) {
    if (!cipher.HasKey() || packet.empty()) return std::nullopt;
    const std::size_t body = packet.size() - 1;
    if (body % Seed::kBlockSize != 0) return std::nullopt;
    if (packet[0] < kCipherHeaderBase || packet[0] >= kCipherHeaderBase + Seed::kBlockSize)
        return std::nullopt;
    const std::size_t padding = packet[0] - kCipherHeaderBase;
    // A one-byte packet 0x85 has an empty body but claims 5 padding bytes; without this check the
    // resize below would wrap.
    if (padding > body) return std::nullopt;
    try {
        SecureBytes plain(packet.begin() + 1, packet.end());
        cipher.DecryptBlocks(plain.data(), plain.data(), body / Seed::kBlockSize);
        plain.resize(body - padding);
        return plain;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace keelbox
