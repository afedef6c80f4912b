/*
 * Implements CBC chaining and PKCS #5 padding over any BlockCipher. Each chainer keeps its
 * chaining value between Process calls, starting from the IV. It does nothing unless the cipher
 * had a key and the IV was one block long when it was built. The padding helpers build one
 * chainer, process the whole padded buffer in place, and add or check the padding.
 */
#include "keelbox/crypto/cbc.h"

#include <algorithm>

#include "keelbox/crypto/load_store.h"

namespace keelbox {

CbcEncryptor::CbcEncryptor(const BlockCipher& cipher, std::span<const std::uint8_t> iv)
    : cipher_(cipher),
      chain_(iv.begin(), iv.end()),
      ready_(cipher.HasKey() && iv.size() == cipher.BlockSize()) {}

CbcEncryptor::~CbcEncryptor() = default;

void CbcEncryptor::Process(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    if (!ready_) return;
    const std::size_t n = cipher_.BlockSize();
    for (std::size_t i = 0; i < blocks; ++i, in += n, out += n) {
        // chain_ holds the previous ciphertext block, the IV at first. The plaintext is XORed into
        // it and encrypted in place, so the same buffer is ready as the next chaining value.
        XorInto(chain_.data(), in, n);
        cipher_.EncryptBlocks(chain_.data(), chain_.data(), 1);
        std::copy_n(chain_.data(), n, out);
    }
}

CbcDecryptor::CbcDecryptor(const BlockCipher& cipher, std::span<const std::uint8_t> iv)
    : cipher_(cipher),
      chain_(iv.begin(), iv.end()),
      saved_(cipher.BlockSize()),
      ready_(cipher.HasKey() && iv.size() == cipher.BlockSize()) {}

CbcDecryptor::~CbcDecryptor() = default;

void CbcDecryptor::Process(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    if (!ready_) return;
    const std::size_t n = cipher_.BlockSize();
    for (std::size_t i = 0; i < blocks; ++i, in += n, out += n) {
        std::copy_n(in, n, saved_.data());  // in and out may overlap
        cipher_.DecryptBlocks(in, out, 1);
        XorInto(out, chain_.data(), n);
        // The saved ciphertext becomes the next chaining value, and the old chain buffer is reused
        // as scratch for the next block's copy.
        chain_.swap(saved_);
    }
}

std::optional<SecureBytes> CbcPkcs5Encrypt(const BlockCipher& cipher,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> plaintext) {
    CbcEncryptor encryptor(cipher, iv);
    if (!encryptor.IsReady()) return std::nullopt;
    const std::size_t n = cipher.BlockSize();
    // pad is always 1 to n. With 8-byte blocks, 13 bytes get three bytes of 0x03, and 16 bytes get
    // a whole extra block of 0x08.
    const std::size_t pad = n - plaintext.size() % n;
    // Every byte starts as the pad value, and then the plaintext overwrites the front.
    SecureBytes out(plaintext.size() + pad, static_cast<std::uint8_t>(pad));
    std::copy(plaintext.begin(), plaintext.end(), out.begin());
    encryptor.Process(out.data(), out.data(), out.size() / n);
    return out;
}

std::optional<SecureBytes> CbcPkcs5Decrypt(const BlockCipher& cipher,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> ciphertext) {
    CbcDecryptor decryptor(cipher, iv);
    const std::size_t n = cipher.BlockSize();
    if (!decryptor.IsReady() || ciphertext.empty() || ciphertext.size() % n != 0)
        return std::nullopt;
    SecureBytes out(ciphertext.begin(), ciphertext.end());
    decryptor.Process(out.data(), out.data(), out.size() / n);
    const std::size_t pad = out.back();
    // The last byte gives the pad length. Every byte it covers must hold that same value, or the
    // whole result is refused.
    if (pad == 0 || pad > n) return std::nullopt;
    for (std::size_t i = out.size() - pad; i < out.size(); ++i)
        if (out[i] != pad) return std::nullopt;
    out.resize(out.size() - pad);
    return out;
}

}  // namespace keelbox
