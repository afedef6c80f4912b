#pragma once
// DES, the 64-bit block cipher of FIPS 46. The parity bits of the key are ignored.

#include <array>
#include <cstdint>

#include "keelbox/crypto/block_cipher.h"

namespace keelbox {

class Des final : public BlockCipher {
public:
    static constexpr std::size_t kBlockSize = 8;
    static constexpr std::size_t kKeyLength = 8;

    Des() = default;
    ~Des() override;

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
    // Sixteen 48-bit round keys, each as eight 6-bit groups.
    std::array<std::array<std::uint8_t, 8>, 16> round_keys_{};
    bool has_key_ = false;
};

}  // namespace keelbox
