#include "keelbox/crypto/rsa.h"

#include <algorithm>

#include "keelbox/crypto/secure_memory.h"

namespace keelbox {
namespace {

// Random bytes none of which is zero: a zero draw is drawn again.
bool FillNonZero(std::span<std::uint8_t> out, RandomSource& random) {
    if (!random.Fill(out)) return false;
    for (std::uint8_t& byte : out) {
        // A broken source that yields only zeros must not hang the caller.
        for (int tries = 0; byte == 0; ++tries) {
            if (tries == 1000 || !random.Fill(std::span<std::uint8_t>(&byte, 1))) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<RsaPublicKey> RsaPublicKey::Create(std::span<const std::uint8_t> modulus,
                                                 std::span<const std::uint8_t> exponent) {
    auto n = BigUint::FromBytes(modulus);
    auto e = BigUint::FromBytes(exponent);
    if (!n || !e) return std::nullopt;
    if (!n->IsOdd() || n->BitLength() < 2) return std::nullopt;
    if (!e->IsOdd() || e->Compare(BigUint::FromWord(3)) < 0 || e->Compare(*n) >= 0)
        return std::nullopt;
    return RsaPublicKey(*n, *e);
}

std::optional<std::vector<std::uint8_t>> RsaEncryptPkcs1v15(const RsaPublicKey& key,
                                                            std::span<const std::uint8_t> message,
                                                            RandomSource& random) {
    const std::size_t k = key.ModulusBytes();
    if (k < kPkcs1Overhead || message.size() > k - kPkcs1Overhead) return std::nullopt;

    SecureBytes block(k, 0);
    block[1] = 0x02;
    const std::size_t padding = k - 3 - message.size();
    if (!FillNonZero(std::span<std::uint8_t>(block.data() + 2, padding), random))
        return std::nullopt;
    block[2 + padding] = 0x00;
    std::copy(message.begin(), message.end(), block.begin() + 3 + padding);

    // The block starts with 00 02, so it is below 2^(8k - 15) and thus below the modulus.
    auto m = BigUint::FromBytes(block);
    if (!m) return std::nullopt;
    auto c = BigUint::ModExp(*m, key.Exponent(), key.Modulus());
    if (!c) return std::nullopt;
    std::vector<std::uint8_t> out(k);
    if (!c->ToBytes(out)) return std::nullopt;
    return out;
}

}  // namespace keelbox
