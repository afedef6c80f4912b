#pragma once
// Cipher-block chaining (FIPS 81) over any block cipher, and PKCS #5 padding on top of it.

#include <cstdint>
#include <optional>
#include <span>

#include "keelbox/crypto/block_cipher.h"
#include "keelbox/crypto/secure_memory.h"

namespace keelbox {

// Chains whole blocks; the chaining value carries over from one call to the next, so a
// message may be fed in any number of block-aligned pieces.
class CbcEncryptor {
public:
    // The cipher must outlive the encryptor. An IV of the wrong length leaves it unusable.
    CbcEncryptor(const BlockCipher& cipher, std::span<const std::uint8_t> iv);
    ~CbcEncryptor();
    bool IsReady() const { return ready_; }
    // in and out hold blocks * block size bytes; they may be the same buffer.
    void Process(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);

private:
    const BlockCipher& cipher_;
    SecureBytes chain_;
    bool ready_;
};

class CbcDecryptor {
public:
    CbcDecryptor(const BlockCipher& cipher, std::span<const std::uint8_t> iv);
    ~CbcDecryptor();
    bool IsReady() const { return ready_; }
    void Process(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);

private:
    const BlockCipher& cipher_;
    SecureBytes chain_;
    SecureBytes saved_;
    bool ready_;
};

// Pads with PKCS #5 (1 to block-size bytes, each holding the pad length) and encrypts. Empty
// when the cipher has no key or the IV has the wrong length.
std::optional<SecureBytes> CbcPkcs5Encrypt(const BlockCipher& cipher,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> plaintext);

// Decrypts and strips the padding; empty when the length is not a positive multiple of the
// block size or the padding is malformed.
std::optional<SecureBytes> CbcPkcs5Decrypt(const BlockCipher& cipher,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> ciphertext);

}  // namespace keelbox
