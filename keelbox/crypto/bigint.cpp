/*
 * Implements the fixed-size unsigned number declared in the header and its modular exponentiation.
 * Values live in 32-bit limbs, least significant first. ModExp uses R^2 mod n from
 * MontgomerySquareOfR to move base and 1 into Montgomery form, runs left-to-right
 * square-and-multiply through MontMul, then multiplies by plain 1 to leave that form. MontMul's
 * scratch sum and the limbs of every destroyed BigUint are wiped with SecureZero.
 */
#include "keelbox/crypto/bigint.h"

#include <bit>

#include "keelbox/crypto/secure_memory.h"

namespace keelbox {
namespace {

using Limb = std::uint32_t;
using Wide = std::uint64_t;
constexpr std::size_t kLimbs = BigUint::kMaxLimbs;

// Working storage for Montgomery arithmetic modulo an s-limb odd number.
struct Montgomery {
    const Limb* n;
    std::size_t s;
    Limb n_prime;  // -n^-1 mod 2^32
};

// Inverse of an odd word modulo 2^32 by Newton's iteration (each step doubles the good bits).
Limb InverseWord(Limb odd) {
    // Starting at 1 gives one correct low bit, and five doublings reach 32. For 3 the result is
    // 0xAAAAAAAB, since 3 × 0xAAAAAAAB = 2^33 + 1.
    Limb inverse = 1;
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - odd * inverse;
    return inverse;
}

// a >= b over s limbs plus an optional top limb of a.
bool GreaterOrEqual(const Limb* a, Limb a_top, const Limb* b, std::size_t s) {
    // A nonzero extra limb puts a at 2^(32 s) or above, beyond any s-limb b. Equal values count as
    // greater-or-equal, so the caller subtracts and ends below b.
    if (a_top != 0) return true;
    for (std::size_t i = s; i-- > 0;)
        if (a[i] != b[i]) return a[i] > b[i];
    return true;
}

// Drops the final borrow. Callers use it only when a, counting its top limb, is at least b and
// below 2b, so the true difference fits in s limbs.
void SubtractInPlace(Limb* a, const Limb* b, std::size_t s) {
    Limb borrow = 0;
    for (std::size_t i = 0; i < s; ++i) {
        Wide diff = Wide{a[i]} - b[i] - borrow;
        a[i] = static_cast<Limb>(diff);
        // A negative difference wraps to a value with bit 63 set, which becomes a borrow of 1 into
        // the next limb.
        borrow = static_cast<Limb>(diff >> 63);
    }
}

// out = a * b * R^-1 mod n, with R = 2^(32 s); a and b below n. out may alias a or b.
void MontMul(const Montgomery& m, const Limb* a, const Limb* b, Limb* out) {
    const std::size_t s = m.s;
    Limb t[kLimbs + 2] = {};
    for (std::size_t i = 0; i < s; ++i) {
        Wide carry = 0;
        for (std::size_t j = 0; j < s; ++j) {
            Wide sum = Wide{t[j]} + Wide{a[j]} * b[i] + carry;
            t[j] = static_cast<Limb>(sum);
            carry = sum >> 32;
        }
        Wide top = Wide{t[s]} + carry;
        t[s] = static_cast<Limb>(top);
        t[s + 1] = static_cast<Limb>(top >> 32);

        // q makes t + q·n divisible by 2^32, so the low word of the first sum is zero. The loop
        // drops it and shifts t down one limb, which divides by 2^32.
        const Limb q = t[0] * m.n_prime;
        carry = (Wide{t[0]} + Wide{q} * m.n[0]) >> 32;
        for (std::size_t j = 1; j < s; ++j) {
            Wide sum = Wide{t[j]} + Wide{q} * m.n[j] + carry;
            t[j - 1] = static_cast<Limb>(sum);
            carry = sum >> 32;
        }
        top = Wide{t[s]} + carry;
        t[s - 1] = static_cast<Limb>(top);
        t[s] = t[s + 1] + static_cast<Limb>(top >> 32);
    }
    // After s rounds t equals a·b·R^-1 plus a multiple of n and stays below 2n, so one subtraction
    // brings it below n. Because the result is built in t and copied last, out may alias a or b.
    if (GreaterOrEqual(t, t[s], m.n, s)) SubtractInPlace(t, m.n, s);
    for (std::size_t i = 0; i < s; ++i)
        out[i] = t[i];
    SecureZero(t, sizeof t);
}

// R^2 mod n by doubling 1 modulo n, 64 s times.
void MontgomerySquareOfR(const Montgomery& m, Limb* out) {
    const std::size_t s = m.s;
    for (std::size_t i = 0; i < s; ++i)
        out[i] = 0;
    out[0] = 1;
    // Each round doubles the value and subtracts n at most once, which keeps it below n. The bit
    // shifted out of the top limb is passed as the extra top limb. After 64 s rounds the value is
    // 2^(64 s) = R^2 mod n.
    for (std::size_t round = 0; round < 64 * s; ++round) {
        Limb carry = 0;
        for (std::size_t i = 0; i < s; ++i) {
            Limb next = out[i] >> 31;
            out[i] = (out[i] << 1) | carry;
            carry = next;
        }
        if (GreaterOrEqual(out, carry, m.n, s)) SubtractInPlace(out, m.n, s);
    }
}

}  // namespace

BigUint::~BigUint() {
    SecureZero(limbs_.data(), sizeof limbs_);
}

std::optional<BigUint> BigUint::FromBytes(std::span<const std::uint8_t> bytes) {
    std::size_t first = 0;
    while (first < bytes.size() && bytes[first] == 0)
        ++first;
    // Leading zeros are stripped before the length check, so a 129-byte input holding a 1024-bit
    // value is still accepted.
    bytes = bytes.subspan(first);
    if (bytes.size() > kMaxBits / 8) return std::nullopt;
    BigUint value;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // With the bytes 01 02 03 04 05, limb 0 becomes 0x02030405 and limb 1 becomes 0x01.
        std::size_t position = bytes.size() - 1 - i;  // byte index from the least significant
        value.limbs_[position / 4] |= Limb{bytes[i]} << (8 * (position % 4));
    }
    return value;
}

BigUint BigUint::FromWord(std::uint32_t word) {
    BigUint value;
    value.limbs_[0] = word;
    return value;
}

bool BigUint::ToBytes(std::span<std::uint8_t> out) const {
    if ((BitLength() + 7) / 8 > out.size()) return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::size_t position = out.size() - 1 - i;
        // Positions past the 128 bytes the limbs hold are written as zero, so out may be wider
        // than any value.
        out[i] = position / 4 < kLimbs
                     ? static_cast<std::uint8_t>(limbs_[position / 4] >> (8 * (position % 4)))
                     : 0;
    }
    return true;
}

std::size_t BigUint::BitLength() const {
    for (std::size_t i = kLimbs; i-- > 0;)
        if (limbs_[i] != 0) return 32 * i + (32 - std::countl_zero(limbs_[i]));
    return 0;
}

int BigUint::Compare(const BigUint& other) const {
    for (std::size_t i = kLimbs; i-- > 0;)
        if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
    return 0;
}

std::optional<BigUint> BigUint::ModExp(const BigUint& base, const BigUint& exponent,
                                       const BigUint& modulus) {
    const std::size_t bits = modulus.BitLength();
    // An odd modulus is needed for the word inverse to exist. The base must be below the modulus
    // because MontMul expects inputs below n.
    if (!modulus.IsOdd() || bits < 2 || base.Compare(modulus) >= 0) return std::nullopt;

    // Only the s limbs the modulus occupies take part: s = 32 for a 1024-bit modulus, and s = 1
    // for a 17-bit one.
    const Montgomery m{modulus.limbs_.data(), (bits + 31) / 32,
                       static_cast<Limb>(0u - InverseWord(modulus.limbs_[0]))};
    BigUint r2, x, acc;
    MontgomerySquareOfR(m, r2.limbs_.data());
    MontMul(m, base.limbs_.data(), r2.limbs_.data(), x.limbs_.data());  // base * R
    const BigUint one = FromWord(1);
    MontMul(m, one.limbs_.data(), r2.limbs_.data(), acc.limbs_.data());  // R: one

    // A zero exponent skips the loop and leaves acc holding 1 in Montgomery form, which the last
    // step turns into 1.
    for (std::size_t i = exponent.BitLength(); i-- > 0;) {
        MontMul(m, acc.limbs_.data(), acc.limbs_.data(), acc.limbs_.data());
        if ((exponent.limbs_[i / 32] >> (i % 32)) & 1)
            MontMul(m, acc.limbs_.data(), x.limbs_.data(), acc.limbs_.data());
    }
    BigUint result;
    // Multiplying by plain 1 divides by R, which takes the result out of Montgomery form. Limbs
    // above s stay zero from construction.
    MontMul(m, acc.limbs_.data(), one.limbs_.data(), result.limbs_.data());
    return result;
}

}  // namespace keelbox
