// The host's public key arrives from the network: reading it must never read past the bytes
// received, and a key it accepts must seal an envelope of the announced length.

#include <cstdint>
#include <cstdlib>
#include <span>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CountingRandom random;
    keelbox::CSessionCipher cipher(random);
    if (!cipher.LoadServerKey(std::span<const std::uint8_t>(data, size))) return 0;
    if (!cipher.MakeSessionKey() || !cipher.SealSessionKey()) std::abort();
    const std::size_t bits = (std::size_t{data[0]} << 8) | data[1];
    if (cipher.Envelope().size() != (bits + 7) / 8 + 32) std::abort();
    return 0;
}
