#pragma once
// A small unsigned big number for the public-key side of RSA: up to 1024 bits, enough for
// modular exponentiation with a public exponent. Not constant-time; only public values and
// the freshly padded message (which the caller also holds) go through it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace keelbox {

class BigUint {
public:
    static constexpr std::size_t kMaxBits = 1024;
    static constexpr std::size_t kMaxLimbs = kMaxBits / 32;

    BigUint() = default;
    BigUint(const BigUint&) = default;
    BigUint& operator=(const BigUint&) = default;
    ~BigUint();

    // Big-endian bytes, leading zeros allowed; empty when the value needs more than kMaxBits.
    static std::optional<BigUint> FromBytes(std::span<const std::uint8_t> bytes);
    static BigUint FromWord(std::uint32_t word);

    // Writes the value big-endian, right-aligned in out; false when it does not fit.
    [[nodiscard]] bool ToBytes(std::span<std::uint8_t> out) const;

    std::size_t BitLength() const;
    bool IsZero() const { return BitLength() == 0; }
    bool IsOdd() const { return (limbs_[0] & 1) != 0; }
    // -1, 0 or 1.
    int Compare(const BigUint& other) const;

    // base^exponent mod modulus by Montgomery multiplication. Empty unless the modulus is odd
    // and greater than 1 and base is below the modulus.
    static std::optional<BigUint> ModExp(const BigUint& base, const BigUint& exponent,
                                         const BigUint& modulus);

private:
    // Least significant limb first.
    std::array<std::uint32_t, kMaxLimbs> limbs_{};
};

}  // namespace keelbox
