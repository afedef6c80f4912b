#pragma once
// The shared face of the block ciphers: a key is set once (and checked), then whole blocks go
// through. The key schedule stays private to each cipher and is wiped by Clear() and on
// destruction.

#include <cstddef>
#include <cstdint>
#include <span>

namespace keelbox {

class BlockCipher {
public:
    virtual ~BlockCipher() = default;
    BlockCipher() = default;
    BlockCipher(const BlockCipher&) = delete;
    BlockCipher& operator=(const BlockCipher&) = delete;

    virtual std::size_t BlockSize() const = 0;
    virtual std::size_t KeyLength() const = 0;

    // Takes a key of exactly KeyLength() bytes; any other length is refused and leaves the
    // cipher without a key.
    [[nodiscard]] virtual bool SetKey(std::span<const std::uint8_t> key) = 0;
    virtual bool HasKey() const = 0;
    // Wipes the key schedule.
    virtual void Clear() = 0;

    // in and out hold blocks * BlockSize() bytes and may be the same buffer. Without a key the
    // calls do nothing.
    virtual void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out,
                               std::size_t blocks) const = 0;
    virtual void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out,
                               std::size_t blocks) const = 0;
};

}  // namespace keelbox
