#pragma once
// SEED, the 128-bit block cipher of RFC 4269: 16 Feistel rounds over a 128-bit key.

#include <array>
#include <cstdint>

#include "keelbox/crypto/block_cipher.h"

namespace keelbox {

class Seed final : public BlockCipher {
public:
    static constexpr std::size_t kBlockSize = 16;
    static constexpr std::size_t kKeyLength = 16;

    Seed() = default;
    ~Seed() override;

    std::size_t BlockSize() const override { return kBlockSize; }
    std::size_t KeyLength() const override { return kKeyLength; }
    [[nodiscard]] bool SetKey(std::span<const std::uint8_t> key) override;
    bool HasKey() const override { return has_key_; }
    void Clear() override;
    void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks) const override;
    void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks) const override;

private:
    // Two round-key words per round, in encryption order.
    std::array<std::uint32_t, 32> round_keys_{};
    bool has_key_ = false;
};

}  // namespace keelbox
