#pragma once
// OpenSSL as an independent second opinion for the tests: it decrypts what our code encrypts
// and encrypts what our code decrypts. Only tests and benchmarks link it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/keelbox/crypto/vec_file.h"

namespace keelbox::test {

// Loads the legacy provider (SEED, DES) next to the default one; aborts the test run if
// that is impossible.
void LoadOpenSslProviders();

// SEED or DES through EVP: cipher is an OpenSSL name ("SEED-ECB", "DES-CBC"); padding on
// means PKCS #5. Empty on any OpenSSL failure, including a bad pad on decryption.
std::optional<Bytes> OpenSslCipher(const std::string& cipher, const Bytes& key, const Bytes& iv,
                                   const Bytes& in, bool encrypt, bool padding);

// An RSA key pair. Sizes from 512 bits come from OpenSSL's key generator; smaller ones (down
// to the 19-byte modulus the envelope needs) are built from two primes with BN arithmetic.
class RsaKeyPair {
public:
    explicit RsaKeyPair(int bits);
    ~RsaKeyPair();
    RsaKeyPair(const RsaKeyPair&) = delete;
    RsaKeyPair& operator=(const RsaKeyPair&) = delete;

    Bytes Modulus() const;
    Bytes Exponent() const;
    // The 258-byte layout the host sends.
    Bytes ServerKeyBlob() const;
    // PKCS #1 v1.5 type 2 decryption with the private key; empty when the padding is wrong.
    std::optional<Bytes> Decrypt(const Bytes& cipher) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// base^exponent mod modulus by OpenSSL's BN, big-endian bytes without leading zeros.
Bytes OpenSslModExp(const Bytes& base, const Bytes& exponent, const Bytes& modulus);

}  // namespace keelbox::test
