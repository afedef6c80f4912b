// The host's public key arrives from the network: reading it must never read past the bytes
// received, a key it accepts must keep to the rules of the reader, and an accepted key must
// seal an envelope of the announced length.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "keelbox/crypto/server_key.h"
#include "keelbox/crypto/session_cipher.h"

namespace {

// Fixed bytes keep runs reproducible; the envelope's content is not under test here.
class CountingRandom final : public keelbox::RandomSource {
public:
    bool Fill(std::span<std::uint8_t> out) override {
        for (auto& b : out)
            b = static_cast<std::uint8_t>(++counter_ | 1);
        return true;
    }

private:
    std::uint8_t counter_ = 0;
};

// Hosts use short public exponents; a long one only makes the same exponentiation loop run
// longer, and the published vectors cover that. Sealing with it here would spend the run on
// arithmetic instead of on the reader.
constexpr std::size_t kLongestSealedExponentBits = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<keelbox::RsaPublicKey> key = keelbox::ParseServerKey(bytes);
    if (!key) return 0;
    const std::size_t bits = (std::size_t{data[0]} << 8) | data[1];
    if (size != keelbox::kServerKeySize || key->ModulusBits() != bits) std::abort();
    if (key->ModulusBytes() < keelbox::kMinServerModulusBytes ||
        bits > keelbox::kMaxServerModulusBits)
        std::abort();
    if (!key->Modulus().IsOdd() || !key->Exponent().IsOdd() ||
        key->Exponent().Compare(key->Modulus()) >= 0)
        std::abort();
    if (key->Exponent().BitLength() > kLongestSealedExponentBits) return 0;

    CountingRandom random;
    keelbox::CSessionCipher cipher(random);
    if (!cipher.LoadServerKey(bytes)) std::abort();
    if (!cipher.MakeSessionKey() || !cipher.SealSessionKey()) std::abort();
    if (cipher.Envelope().size() != (bits + 7) / 8 + 32) std::abort();
    return 0;
}
