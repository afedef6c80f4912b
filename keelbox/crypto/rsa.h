#pragma once
// RSA encryption with a public key and the block-type-2 padding of PKCS #1 v1.5.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "keelbox/crypto/bigint.h"
#include "keelbox/crypto/random.h"

namespace keelbox {

class RsaPublicKey {
public:
    // Big-endian modulus and exponent. Refused unless the modulus is odd, greater than 1 and
    // at most BigUint::kMaxBits long, and the exponent is odd, at least 3 and below the
    // modulus.
    static std::optional<RsaPublicKey> Create(std::span<const std::uint8_t> modulus,
                                              std::span<const std::uint8_t> exponent);

    std::size_t ModulusBits() const { return modulus_.BitLength(); }
    std::size_t ModulusBytes() const { return (ModulusBits() + 7) / 8; }
    const BigUint& Modulus() const { return modulus_; }
    const BigUint& Exponent() const { return exponent_; }

private:
    RsaPublicKey(const BigUint& modulus, const BigUint& exponent)
        : modulus_(modulus), exponent_(exponent) {}
    BigUint modulus_;
    BigUint exponent_;
};

// The PKCS #1 v1.5 overhead: 00 02, at least eight padding bytes, 00.
inline constexpr std::size_t kPkcs1Overhead = 11;

// Pads message as 00 02 PS 00 message (PS: non-zero random bytes filling the modulus length)
// and raises it to the public exponent. The result is exactly ModulusBytes() long. Empty
// when the message is longer than ModulusBytes() - 11 or the random source fails.
std::optional<std::vector<std::uint8_t>> RsaEncryptPkcs1v15(const RsaPublicKey& key,
                                                            std::span<const std::uint8_t> message,
                                                            RandomSource& random);

}  // namespace keelbox
