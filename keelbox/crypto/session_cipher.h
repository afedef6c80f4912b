#pragma once
// The crypto part of one EDI session: the host's public key, the session key (also the SEED
// key), the envelope that carries the session key to the host, and the SEED packet and file
// formats used once encryption is on. One object serves one socket for one operation.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "keelbox/crypto/random.h"
#include "keelbox/crypto/rsa.h"
#include "keelbox/crypto/secure_memory.h"
#include "keelbox/crypto/seed.h"

namespace keelbox {

class CSessionCipher {
public:
    static constexpr std::size_t kSessionKeySize = 16;
    static constexpr std::size_t kDesKeySize = 8;
    static constexpr std::size_t kDesIvSize = 8;
    // The session key under chained DES with PKCS #5: 16 bytes and a full pad block.
    static constexpr std::size_t kSealedKeySize = 24;

    // Keys, IVs and padding come from random; tests may pass a source of their own.
    explicit CSessionCipher(RandomSource& random = DefaultRandom());
    ~CSessionCipher();
    CSessionCipher(const CSessionCipher&) = delete;
    CSessionCipher& operator=(const CSessionCipher&) = delete;

    // Takes the 258 bytes the host sent; false (and no key) when they are not a usable key.
    [[nodiscard]] bool LoadServerKey(std::span<const std::uint8_t> key);
    bool HasServerKey() const { return server_key_.has_value(); }

    // A fresh random session key and its SEED key schedule.
    [[nodiscard]] bool MakeSessionKey();
    // Uses a given session key instead, as the host side does once it has opened the
    // envelope.
    [[nodiscard]] bool UseSessionKey(std::span<const std::uint8_t> key);
    bool HasSessionKey() const { return seed_.HasKey(); }

    // Builds the envelope: the DES key under RSA (modulus length), the DES IV (8) and the
    // session key under chained DES (24). Needs the server key and a session key.
    [[nodiscard]] bool SealSessionKey();
    std::span<const std::uint8_t> Envelope() const { return envelope_; }

    // Packets once encryption is on; each call replaces the previous result.
    [[nodiscard]] bool EncryptPacket(std::span<const std::uint8_t> plaintext);
    std::span<const std::uint8_t> EncryptedPacket() const { return encrypted_; }
    [[nodiscard]] bool DecryptPacket(std::span<const std::uint8_t> packet);
    std::span<const std::uint8_t> DecryptedPacket() const { return decrypted_; }

    // Files in place: 0, or -1 with message holding the text for the message box.
    int EncryptFile(const std::string& path, std::string& message) const;
    int DecryptFile(const std::string& path, std::string& message) const;

private:
    RandomSource& random_;
    std::optional<RsaPublicKey> server_key_;
    std::array<std::uint8_t, kSessionKeySize> session_key_{};
    Seed seed_;
    SecureBytes envelope_;
    SecureBytes encrypted_;
    SecureBytes decrypted_;
};

}  // namespace keelbox
