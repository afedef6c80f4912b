#pragma once
// The host's cryptography on OpenSSL: its RSA key and the 258-byte form it hands out, opening
// the session-key envelope a client seals, and the SEED packet form (one header byte, then
// 16-byte blocks each encrypted on its own) used for every packet and file of a session.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace edihost {

constexpr std::size_t kServerKeySize = 258;
constexpr std::size_t kSessionKeySize = 16;

class HostKey {
public:
    // Loads "hostkey.pem" from the state folder, or makes a 1024-bit key and stores it there.
    static std::optional<HostKey> LoadOrCreate(const std::filesystem::path& state,
                                               std::string* error);
    static std::optional<HostKey> Generate(std::string* error);

    // Bit length (2 bytes, big-endian), modulus and exponent (128 bytes each, right-aligned).
    std::string ServerKeyBytes() const;
    // The session key inside an envelope: RSA-encrypted DES key, IV, DES-CBC ciphertext.
    std::optional<std::string> OpenEnvelope(std::string_view envelope) const;
    std::size_t ModulusBytes() const;

private:
    struct Free {
        void operator()(EVP_PKEY* key) const;
    };
    std::shared_ptr<EVP_PKEY> key_;
};

// The client's half of the key exchange, for test clients: reads a 258-byte server key and
// seals the session key into an envelope. Empty when the server key is unusable.
std::optional<std::string> SealSessionKey(std::string_view server_key,
                                          std::string_view session_key);

// Random bytes from OpenSSL's generator.
std::string RandomBytes(std::size_t count);

// Opens one sealed packet or file whose length is known in advance, piece by piece as the
// bytes arrive, so a large upload is decrypted while the rest is still on the way. Fed whole
// it gives what SeedCipher::Decrypt gives.
class SeedOpener {
public:
    SeedOpener(std::string_view key, std::size_t sealed_size);
    ~SeedOpener();
    SeedOpener(const SeedOpener&) = delete;
    SeedOpener& operator=(const SeedOpener&) = delete;

    // False once the input is refused; later pieces are then ignored.
    bool Feed(std::string_view piece);
    // The plain text when exactly the announced bytes came and they open.
    std::optional<std::string> Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

class SeedCipher {
public:
    explicit SeedCipher(std::string_view key);  // 16 bytes
    // 0x80 + padding count, then the zero-padded text in SEED blocks.
    std::string Encrypt(std::string_view plain) const;
    // Refuses a length that is not 1 + 16b, a header byte outside 0x80..0x8F and padding
    // longer than the blocks.
    std::optional<std::string> Decrypt(std::string_view sealed) const;
    SeedOpener Opener(std::size_t sealed_size) const { return SeedOpener(key_, sealed_size); }

private:
    std::string key_;
};

}  // namespace edihost
