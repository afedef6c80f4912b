/*
 * Wraps OpenSSL for the host's key exchange and its packet encryption. HostKey holds an RSA key
 * that is read from, or generated and written to, the state folder. It exports the key in the
 * 258-byte length/modulus/exponent form and opens envelopes in which an RSA-encrypted DES key, an
 * IV and a DES-CBC ciphertext carry the 16-byte session key. SealSessionKey builds that same
 * envelope from the exported form, so the two work as a pair. SeedCipher and SeedOpener then use
 * the session key for the SEED-ECB packet form, and Decrypt goes through a SeedOpener fed in one
 * piece, so whole and streamed input pass the same checks.
 */
#include "tools/edihost/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace edihost {
namespace {

// Each of the two fields holds its number right-aligned with leading zeros, so 2 + 128 + 128 gives
// the 258 bytes of kServerKeySize; it also caps the modulus at 1024 bits.
constexpr std::size_t kHalf = 128;         // modulus and exponent fields of the server key
// The 24 ciphertext bytes are the 16-byte session key plus one full 8-byte block of PKCS padding,
// as DES-CBC with padding always adds at least one byte.
constexpr std::size_t kEnvelopeTail = 32;  // IV (8) and the DES-CBC ciphertext (24)

// SEED and DES live in the legacy provider; the default provider stays for RSA. Both are
// loaded once and unloaded at exit.
void LoadProviders() {
    // A function-local static is built once on the first call and destroyed at program exit, so
    // every cipher path can call LoadProviders freely.
    static struct Providers {
        OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        ~Providers() {
            if (legacy) OSSL_PROVIDER_unload(legacy);
            if (fallback) OSSL_PROVIDER_unload(fallback);
        }
    } providers;
}

// One deleter serves every OpenSSL type used here; overload resolution picks the matching free
// function, so Owned<T> works for each listed T.
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
    void operator()(BIGNUM* b) const { BN_free(b); }
    void operator()(BIO* b) const { BIO_free(b); }
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, CtxFree>;

// Only reinterprets the view's pointer for OpenSSL's unsigned byte parameters; nothing is copied.
const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// One pass of a cipher over the whole input; padding as asked.
std::optional<std::string> RunCipher(const char* name, std::string_view key, std::string_view iv,
                                     std::string_view in, bool encrypt, bool padding) {
    LoadProviders();
    Owned<EVP_CIPHER> cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx) return std::nullopt;
    // An empty IV is passed as null, for modes that take none.
    if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), Bytes(key), iv.empty() ? nullptr : Bytes(iv),
                           encrypt ? 1 : 0, nullptr) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    // 32 spare bytes cover the padding block Final may add on encryption; the string is cut to the
    // real count afterwards.
    std::string out(in.size() + 32, '\0');
    int n = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n, Bytes(in), static_cast<int>(in.size())) != 1)
        return std::nullopt;
    // On padded decryption Final checks and strips the padding, so a wrong key or damaged
    // ciphertext usually fails here.
    if (EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1) return std::nullopt;
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

// Writes the number big-endian and zero-padded on the left to exactly width bytes; exponent 65537
// in 128 bytes becomes 125 zero bytes and then 01 00 01. A number longer than width gives an empty
// string, which fails the caller's size check.
std::string Right(const BIGNUM* bn, std::size_t width) {
    std::string out(width, '\0');
    if (BN_num_bytes(bn) > static_cast<int>(width)) return {};
    BN_bn2binpad(bn, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(width));
    return out;
}

}  // namespace

void HostKey::Free::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

std::optional<HostKey> HostKey::Generate(std::string* error) {
    LoadProviders();
    // 1024 bits makes the modulus exactly kHalf bytes, the most the exported form can hold.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(1024));
    if (!key) {
        if (error) *error = "RSA key generation failed";
        return std::nullopt;
    }
    HostKey out;
    out.key_.reset(key, Free{});
    return out;
}

std::optional<HostKey> HostKey::LoadOrCreate(const std::filesystem::path& state,
                                             std::string* error) {
    const auto path = state / "hostkey.pem";
    std::error_code ec;
    // An existing file is only read and never replaced; a key is generated only when the file is
    // absent.
    if (std::filesystem::exists(path, ec)) {
        Owned<BIO> bio(BIO_new_file(path.c_str(), "rb"));
        EVP_PKEY* key =
            bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
        if (!key) {
            if (error) *error = "cannot read " + path.string();
            return std::nullopt;
        }
        HostKey out;
        out.key_.reset(key, Free{});
        // A key that reads but has a modulus over 128 bytes, or that does not export to exactly
        // 258 bytes, is refused instead of being used.
        if (out.ModulusBytes() > kHalf || out.ServerKeyBytes().size() != kServerKeySize) {
            if (error) *error = path.string() + " holds no RSA key of at most 1024 bits";
            return std::nullopt;
        }
        return out;
    }
    auto out = Generate(error);
    if (!out) return std::nullopt;
    // Writing to a temporary name and renaming means hostkey.pem only ever appears whole, so a
    // later start never reads a half-written key.
    const auto tmp = state / "hostkey.pem.tmp";
    {
        Owned<BIO> bio(BIO_new_file(tmp.c_str(), "wb"));
        if (!bio || PEM_write_bio_PrivateKey(bio.get(), out->key_.get(), nullptr, nullptr, 0,
                                             nullptr, nullptr) != 1) {
            if (error) *error = "cannot write " + tmp.string();
            return std::nullopt;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        if (error) *error = "cannot store " + path.string() + ": " + ec.message();
        return std::nullopt;
    }
    return out;
}

std::size_t HostKey::ModulusBytes() const {
    // For RSA this is the modulus length in bytes, 128 for a 1024-bit key; OpenEnvelope uses it as
    // the length of the RSA block.
    return static_cast<std::size_t>(EVP_PKEY_get_size(key_.get()));
}

std::string HostKey::ServerKeyBytes() const {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_N, &n);
    EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_E, &e);
    // The getters allocate fresh BIGNUMs; owning them at once frees them on every return below.
    Owned<BIGNUM> on(n), oe(e);
    if (!n || !e) return {};
    const int bits = BN_num_bits(n);
    std::string out;
    // The bit count goes out as two big-endian bytes, so 1024 is written as 0x04 0x00.
    out.push_back(static_cast<char>((bits >> 8) & 0xff));
    out.push_back(static_cast<char>(bits & 0xff));
    out += Right(n, kHalf);
    out += Right(e, kHalf);
    // Empty when either number did not fit its field.
    return out.size() == kServerKeySize ? out : std::string();
}

std::optional<std::string> HostKey::OpenEnvelope(std::string_view envelope) const {
    const std::size_t mod = ModulusBytes();
    // The length must match exactly: for a 1024-bit key, 128 + 32 = 160 bytes.
    if (envelope.size() != mod + kEnvelopeTail) return std::nullopt;
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return std::nullopt;
    // The buffer gets the full modulus size as room for the decrypted block, but the recovered key
    // must be exactly 8 bytes.
    std::string des_key(mod, '\0');
    std::size_t len = des_key.size();
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(des_key.data()), &len,
                         Bytes(envelope), mod) != 1 ||
        len != 8)
        return std::nullopt;
    des_key.resize(8);
    // The IV is the 8 bytes after the RSA block and the ciphertext is the last 24; padded
    // decryption must leave exactly the 16-byte session key.
    auto session = RunCipher("DES-CBC", des_key, envelope.substr(mod, 8), envelope.substr(mod + 8),
                             false, true);
    if (!session || session->size() != kSessionKeySize) return std::nullopt;
    return session;
}

std::optional<std::string> SealSessionKey(std::string_view server_key,
                                          std::string_view session_key) {
    if (server_key.size() != kServerKeySize || session_key.size() != kSessionKeySize)
        return std::nullopt;
    LoadProviders();
    // The first two bytes give the bit count, rounded up to bytes: 1024 gives 128 and 1023 gives
    // 128 as well.
    const unsigned bits = (Bytes(server_key)[0] << 8) | Bytes(server_key)[1];
    const std::size_t mod = (bits + 7) / 8;
    // 19 bytes is the 8-byte DES key plus the 11 bytes PKCS#1 v1.5 padding needs; 128 is the field
    // width.
    if (mod < 19 || mod > kHalf) return std::nullopt;
    // Leading zero bytes drop out in BN_bin2bn, so the right-aligned fields read back as the
    // numbers ServerKeyBytes wrote.
    Owned<BIGNUM> n(BN_bin2bn(Bytes(server_key) + 2, kHalf, nullptr));
    Owned<BIGNUM> e(BN_bin2bn(Bytes(server_key) + 2 + kHalf, kHalf, nullptr));
    Owned<OSSL_PARAM_BLD> bld(OSSL_PARAM_BLD_new());
    if (!n || !e || !bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return std::nullopt;
    Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(bld.get()));
    Owned<EVP_PKEY_CTX> from(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!params || !from || EVP_PKEY_fromdata_init(from.get()) != 1 ||
        EVP_PKEY_fromdata(from.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return std::nullopt;
    // CtxFree has no EVP_PKEY overload, so this key gets its own deleter.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pub(raw, &EVP_PKEY_free);
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pub.get(), nullptr));
    // Each envelope gets a fresh DES key and IV.
    const std::string des_key = RandomBytes(8), iv = RandomBytes(8);
    std::string sealed(static_cast<std::size_t>(EVP_PKEY_get_size(pub.get())), '\0');
    std::size_t len = sealed.size();
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(sealed.data()), &len,
                         Bytes(des_key), des_key.size()) != 1)
        return std::nullopt;
    sealed.resize(len);
    auto body = RunCipher("DES-CBC", des_key, iv, session_key, true, true);
    if (!body) return std::nullopt;
    // The same layout OpenEnvelope takes apart: RSA block, IV, DES-CBC body.
    return sealed + iv + *body;
}

std::string RandomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        std::abort();  // no randomness means no safe key: stop rather than go on weakly
    return out;
}

namespace {

// SEED-ECB without padding: whole blocks in, whole blocks out.
Owned<EVP_CIPHER_CTX> SeedContext(std::string_view key, bool encrypt) {
    // A key of the wrong length gives a null context, which every caller treats as failure.
    if (key.size() != kSessionKeySize) return nullptr;
    LoadProviders();
    Owned<EVP_CIPHER> cipher(EVP_CIPHER_fetch(nullptr, "SEED-ECB", nullptr));
    Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    // With padding off, EVP_CipherUpdate returns every whole block at once and holds nothing back,
    // which is what Blocks' length check relies on.
    if (!cipher || !ctx ||
        EVP_CipherInit_ex2(ctx.get(), cipher.get(), Bytes(key), nullptr, encrypt ? 1 : 0,
                           nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return nullptr;
    return ctx;
}

// Runs whole blocks through the context into out; false on a cipher failure.
bool Blocks(EVP_CIPHER_CTX* ctx, std::string_view in, char* out) {
    int n = 0;
    // Empty input succeeds without calling OpenSSL. Otherwise the output must be exactly as long
    // as the input, which holds only for whole blocks.
    return in.empty() || (EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out), &n,
                                           Bytes(in), static_cast<int>(in.size())) == 1 &&
                          static_cast<std::size_t>(n) == in.size());
}

}  // namespace

struct SeedOpener::State {
    Owned<EVP_CIPHER_CTX> ctx;
    std::size_t expected = 0;  // sealed bytes announced
    std::size_t seen = 0;      // sealed bytes fed so far
    // The number of zero bytes to drop from the end, read from the header byte.
    std::size_t pad = 0;
    std::string tail;   // a block not yet complete
    // Sized up front to sealed_size - 1, so each opened block is written in place at offset
    // `opened`.
    std::string plain;  // sized to the blocks; written as they open
    std::size_t opened = 0;
    bool refused = false;
};

SeedOpener::SeedOpener(std::string_view key, std::size_t sealed_size)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.expected = sealed_size;
    s.ctx = SeedContext(key, false);
    // The size must be 1 + 16b: 33 is accepted as two blocks, 32 is refused. Zero is checked first
    // because sealed_size - 1 would wrap.
    s.refused = !s.ctx || sealed_size == 0 || (sealed_size - 1) % 16 != 0;
    if (!s.refused) s.plain.resize(sealed_size - 1);
}

SeedOpener::~SeedOpener() = default;

bool SeedOpener::Feed(std::string_view piece) {
    State& s = *state_;
    if (s.refused) return false;
    // A piece that would take the total past the announced size is refused, so `seen` never
    // exceeds `expected` and the subtraction cannot wrap.
    if (piece.size() > s.expected - s.seen) {
        s.refused = true;
        return false;
    }
    if (s.seen == 0 && !piece.empty()) {
        const unsigned head = Bytes(piece)[0];
        // The first byte of the first non-empty piece is the header, 0x80 plus the pad count; 0x83
        // means the last three plain bytes are padding.
        s.pad = head - 0x80;
        if (head < 0x80 || head > 0x8f || s.pad > s.plain.size()) {
            s.refused = true;
            return false;
        }
        piece.remove_prefix(1);
        ++s.seen;
    }
    s.seen += piece.size();
    // Blocks may be split anywhere between pieces: complete the held one first.
    if (!s.tail.empty()) {
        // A held partial block is filled first. If the piece is too short to finish it, for
        // example 10 held bytes and 4 new ones, the bytes are kept and nothing is decrypted yet.
        const std::size_t take = std::min(16 - s.tail.size(), piece.size());
        s.tail.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (s.tail.size() < 16) return true;
        if (!Blocks(s.ctx.get(), s.tail, s.plain.data() + s.opened)) {
            s.refused = true;
            return false;
        }
        s.opened += 16;
        s.tail.clear();
    }
    const std::size_t whole = piece.size() / 16 * 16;
    if (!Blocks(s.ctx.get(), piece.substr(0, whole), s.plain.data() + s.opened)) {
        s.refused = true;
        return false;
    }
    s.opened += whole;
    // Fewer than 16 leftover bytes wait in tail for the next piece.
    s.tail.assign(piece.substr(whole));
    return true;
}

std::optional<std::string> SeedOpener::Finish() {
    State& s = *state_;
    // A leftover tail leaves `opened` short of the buffer size, so input that stops mid-block is
    // refused as well.
    if (s.refused || s.seen != s.expected || s.opened != s.plain.size()) return std::nullopt;
    // Moving `plain` out leaves the opener with no result to hand out a second time.
    s.plain.resize(s.plain.size() - s.pad);
    return std::move(s.plain);
}

SeedCipher::SeedCipher(std::string_view key) : key_(key) {}

// Example: 20 bytes give whole 16 and padded 32, so header 0x8C and 33 bytes out, with the last
// block holding 4 text bytes and 12 zeros. Empty text gives the single byte 0x80. A key of the
// wrong length gives an empty string.
std::string SeedCipher::Encrypt(std::string_view plain) const {
    const std::size_t whole = plain.size() / 16 * 16;
    const std::size_t padded = (plain.size() + 15) / 16 * 16;
    std::string out(1 + padded, '\0');
    out[0] = static_cast<char>(0x80 + (padded - plain.size()));
    auto ctx = SeedContext(key_, true);
    std::string last(plain.substr(whole));
    last.resize(padded - whole, '\0');  // the final block, zero-filled
    if (!ctx || !Blocks(ctx.get(), plain.substr(0, whole), out.data() + 1) ||
        !Blocks(ctx.get(), last, out.data() + 1 + whole))
        return {};
    return out;
}

std::optional<std::string> SeedCipher::Decrypt(std::string_view sealed) const {
    SeedOpener opener(key_, sealed.size());
    // Feed's result is not needed: Finish refuses whatever Feed refused.
    opener.Feed(sealed);
    return opener.Finish();
}

}  // namespace edihost
