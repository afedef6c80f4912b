/*
 * Gives the tests an independent reference built on OpenSSL: symmetric encryption and decryption
 * through EVP, RSA key pairs with their public parts and PKCS #1 v1.5 private decryption, and
 * plain modular exponentiation. OpenSslCipher and the RsaKeyPair constructor first call
 * LoadOpenSslProviders, which loads the providers once per process. Byte strings cross into and
 * out of OpenSSL as big-endian BIGNUMs through the small helpers below. An RSA key's numbers live
 * in its Impl, and an EVP key is added only when OpenSSL generated it, so Decrypt picks its path
 * by whether that key is present.
 */
#include "tests/keelbox/crypto/openssl_oracle.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>

namespace keelbox::test {
namespace {

using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
// Takes ownership of bn, a fresh one by default, so BN_free runs when the pointer goes out of
// scope.
BnPtr NewBn(BIGNUM* bn = BN_new()) {
    return BnPtr(bn, &BN_free);
}

// Minimal big-endian form with no leading zero bytes, so zero gives an empty vector and a 1024-bit
// modulus gives 128 bytes.
Bytes BnBytes(const BIGNUM* bn) {
    Bytes out(BN_num_bytes(bn));
    BN_bn2bin(bn, out.data());
    return out;
}

// Reads b as an unsigned big-endian number; leading zero bytes do not change the value.
BnPtr BytesBn(const Bytes& b) {
    return NewBn(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
}

// Strips 00 02 PS 00 from a decrypted block; empty when the layout is wrong.
std::optional<Bytes> UnpadType2(const Bytes& block) {
    // Eleven bytes is the least that fits 00 02, eight padding bytes and the 00 separator with an
    // empty message.
    if (block.size() < 11 || block[0] != 0 || block[1] != 2) return std::nullopt;
    std::size_t i = 2;
    while (i < block.size() && block[i] != 0)
        ++i;
    // i is the separator's index and the padding runs from index 2 to i-1, so i < 10 means fewer
    // than eight padding bytes; with 00 02, eight nonzero bytes and 00 at index 10, the message
    // starts at index 11.
    if (i == block.size() || i < 10) return std::nullopt;
    return Bytes(block.begin() + i + 1, block.end());
}

}  // namespace

void LoadOpenSslProviders() {
    // Held for the whole run and given back at exit, so leak checkers stay quiet.
    static struct Providers {
        // Loading any provider by hand stops OpenSSL from loading the default one on its own, so
        // both are loaded here.
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
        ~Providers() {
            if (legacy) OSSL_PROVIDER_unload(legacy);
            if (fallback) OSSL_PROVIDER_unload(fallback);
        }
    } providers;
    // The static is built only on the first call, but this check runs on every call.
    if (providers.legacy == nullptr || providers.fallback == nullptr) {
        std::fprintf(stderr, "OpenSSL legacy/default provider missing\n");
        std::abort();
    }
}

std::optional<Bytes> OpenSslCipher(const std::string& name, const Bytes& key, const Bytes& iv,
                                   const Bytes& in, bool encrypt, bool padding) {
    LoadOpenSslProviders();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::optional<Bytes> result;
    // Room for the input plus the extra block the final call may add when padding on encryption.
    Bytes out(in.size() + 32);
    int len = 0, tail = 0;
    // An empty iv passes null, as ECB modes take none; each step runs only if the one before
    // succeeded, so any failure, including an unknown cipher name, leaves result empty.
    if (cipher && ctx &&
        EVP_CipherInit_ex2(ctx, cipher, key.data(), iv.empty() ? nullptr : iv.data(),
                           encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0) == 1 &&
        EVP_CipherUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size())) == 1 &&
        EVP_CipherFinal_ex(ctx, out.data() + len, &tail) == 1) {
        out.resize(len + tail);
        result = out;
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return result;
}

// Holds the key numbers as owned BIGNUMs for both ways a key is made; the destructor frees pkey
// while the BnPtr members free themselves.
struct RsaKeyPair::Impl {
    BnPtr n = NewBn(), e = NewBn(), d = NewBn();
    EVP_PKEY* pkey = nullptr;  // set for generated keys
    ~Impl() { EVP_PKEY_free(pkey); }
};

RsaKeyPair::RsaKeyPair(int bits) : impl_(std::make_unique<Impl>()) {
    LoadOpenSslProviders();
    if (bits >= 512) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY* pkey = nullptr;
        if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 ||
            EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) != 1 || EVP_PKEY_generate(ctx, &pkey) != 1)
            std::abort();
        // The getters allocate new BIGNUMs, which are handed to the BnPtr members just below so
        // they are freed with the pair.
        BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
        EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &n);
        EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_E, &e);
        EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_D, &d);
        impl_->n = NewBn(n), impl_->e = NewBn(e), impl_->d = NewBn(d);
        impl_->pkey = pkey;
        EVP_PKEY_CTX_free(ctx);
        return;
    }
    // Below OpenSSL's key-generator minimum: two primes of about half the size, retried until
    // the product has exactly the wanted length and 65537 is invertible.
    BN_CTX* ctx = BN_CTX_new();
    BN_set_word(impl_->e.get(), 65537);
    for (;;) {
        BnPtr p = NewBn(), q = NewBn(), phi = NewBn(), p1 = NewBn(), q1 = NewBn();
        // For bits = 152, p and q each get 76 bits; for 145, p gets 72 and q 73.
        BN_generate_prime_ex(p.get(), bits / 2, 0, nullptr, nullptr, nullptr);
        BN_generate_prime_ex(q.get(), bits - bits / 2, 0, nullptr, nullptr, nullptr);
        BN_mul(impl_->n.get(), p.get(), q.get(), ctx);
        // Two primes of those sizes can give a product one bit short, such as 151 bits for 152;
        // that case and p equal to q start over, overwriting n.
        if (BN_num_bits(impl_->n.get()) != bits || BN_cmp(p.get(), q.get()) == 0) continue;
        BN_sub(p1.get(), p.get(), BN_value_one());
        BN_sub(q1.get(), q.get(), BN_value_one());
        BN_mul(phi.get(), p1.get(), q1.get(), ctx);
        // An inverse exists only when 65537 shares no factor with phi; otherwise new primes are
        // drawn.
        if (BN_mod_inverse(impl_->d.get(), impl_->e.get(), phi.get(), ctx) != nullptr) break;
    }
    BN_CTX_free(ctx);
}

RsaKeyPair::~RsaKeyPair() = default;

Bytes RsaKeyPair::Modulus() const {
    return BnBytes(impl_->n.get());
}
Bytes RsaKeyPair::Exponent() const {
    return BnBytes(impl_->e.get());
}

Bytes RsaKeyPair::ServerKeyBlob() const {
    // Two bytes of big-endian bit count, then modulus and exponent each left-padded with zeros to
    // 128 bytes at offsets 2 and 130; a 1024-bit key starts 04 00.
    Bytes blob(258, 0);
    const int bits = BN_num_bits(impl_->n.get());
    blob[0] = static_cast<std::uint8_t>(bits >> 8);
    blob[1] = static_cast<std::uint8_t>(bits);
    BN_bn2binpad(impl_->n.get(), blob.data() + 2, 128);
    BN_bn2binpad(impl_->e.get(), blob.data() + 130, 128);
    return blob;
}

std::optional<Bytes> RsaKeyPair::Decrypt(const Bytes& cipher) const {
    if (impl_->pkey != nullptr) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, impl_->pkey, nullptr);
        std::optional<Bytes> result;
        Bytes out(cipher.size());
        // The plaintext is never longer than the ciphertext, so len goes in as that capacity and
        // comes back as the real length.
        std::size_t len = out.size();
        if (ctx && EVP_PKEY_decrypt_init(ctx) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
            EVP_PKEY_decrypt(ctx, out.data(), &len, cipher.data(), cipher.size()) == 1) {
            out.resize(len);
            result = out;
        }
        EVP_PKEY_CTX_free(ctx);
        return result;
    }
    // Keys below the generator's minimum: the textbook private operation, then the padding
    // check by hand.
    const int k = BN_num_bytes(impl_->n.get());
    // The ciphertext must be exactly as long as the modulus, for example 19 bytes for a 152-bit
    // key.
    if (static_cast<int>(cipher.size()) != k) return std::nullopt;
    BN_CTX* ctx = BN_CTX_new();
    BnPtr c = BytesBn(cipher), m = NewBn();
    std::optional<Bytes> result;
    if (BN_cmp(c.get(), impl_->n.get()) < 0 &&
        BN_mod_exp(m.get(), c.get(), impl_->d.get(), impl_->n.get(), ctx) == 1) {
        Bytes block(k);
        // Left-padded to k bytes so the block's leading 00 stays in place for UnpadType2; BnBytes
        // would drop it.
        BN_bn2binpad(m.get(), block.data(), k);
        result = UnpadType2(block);
    }
    BN_CTX_free(ctx);
    return result;
}

// Each argument is read as big-endian bytes; a zero result comes back as an empty vector.
Bytes OpenSslModExp(const Bytes& base, const Bytes& exponent, const Bytes& modulus) {
    BN_CTX* ctx = BN_CTX_new();
    BnPtr r = NewBn();
    BN_mod_exp(r.get(), BytesBn(base).get(), BytesBn(exponent).get(), BytesBn(modulus).get(), ctx);
    BN_CTX_free(ctx);
    return BnBytes(r.get());
}

}  // namespace keelbox::test
