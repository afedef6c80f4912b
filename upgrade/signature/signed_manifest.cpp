/*
 * Signs and checks upgrade manifests with Ed25519 through OpenSSL. ManifestBody writes a product
 * line and a serial line, then one line per file with its name, size, lowercase SHA-256 hex and
 * version. SignManifest appends a signature line that holds the base64 signature of exactly those
 * body bytes. VerifyManifest cuts that last line off and verifies the body against the base64 raw
 * public key that GenerateKeyPair produces; only then does it parse the body. FileSha256 yields
 * digests in the form the file lines require.
 */
#include "upgrade/signature/signed_manifest.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <set>

#include "platform/fs/fs.h"

namespace upgrade::signature {

namespace {

constexpr std::size_t kPublicKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kDigestHexDigits = 64;
constexpr std::string_view kSignaturePrefix = "signature ";

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string Base64(const unsigned char* bytes, std::size_t size) {
    // Four characters per started group of three bytes, plus the terminating zero that
    // EVP_EncodeBlock writes; a 32-byte key needs 45, and the resize keeps 44.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, int(size));
    text.resize(std::size_t(std::max(written, 0)));
    return text;
}

// Exactly `expected` bytes from base64 text; nothing for anything else.
std::optional<std::string> FromBase64(std::string_view text, std::size_t expected) {
    // The text must be whole four-character groups and no longer than the encoding of the expected
    // bytes: at most 44 characters for 32 bytes, 88 for 64.
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4 * ((expected + 2) / 3))
        return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    const int decoded =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (decoded < 0) return std::nullopt;
    // The decoder counts the padding as zero bytes.
    const std::size_t padding = std::size_t(std::count(text.end() - 2, text.end(), '='));
    // Example: a 32-byte key is 44 characters ending in one '=', which decode to 33 bytes, and 33
    // minus the one pad leaves 32. The checks above guarantee at least four characters for the
    // count.
    if (std::size_t(decoded) - padding != expected) return std::nullopt;
    bytes.resize(expected);
    return bytes;
}

// A plain file name, as the file system and the server take it, that is also one field.
bool PlainName(std::string_view name) {
    // Spaces are excluded because lines are split into fields at every space.
    return platform::fs::IsPlainFileName(name) && name.find(' ') == std::string_view::npos;
}

bool Number(std::string_view text, std::uint64_t* value) {
    // At most 19 digits, which always fit in 64 bits; the end check rejects trailing characters,
    // and from_chars rejects signs and leading spaces.
    if (text.empty() || text.size() > 19) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool Digest(std::string_view text) {
    // Lowercase hex only, the form FileSha256 produces; an uppercase digest is refused.
    return text.size() == kDigestHexDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool Version(std::string_view text) {
    return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.';
    });
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Splits at every single space. Two spaces give an empty field, so "a  b" gives "a", "" and
    // "b". A trailing space gives a final empty field, and an empty line gives one empty field.
    while (at <= line.size()) {
        const std::size_t space = line.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

}  // namespace

const TManifestEntry* TManifest::Find(std::string_view name) const {
    for (const TManifestEntry& entry : files)
        if (entry.name == name) return &entry;
    return nullptr;
}

// These exact bytes are what SignManifest signs and what VerifyManifest checks, with the files in
// their listed order.
std::string ManifestBody(const TManifest& manifest) {
    std::string body =
        "product " + manifest.product + "\nserial " + std::to_string(manifest.serial) + "\n";
    for (const TManifestEntry& f : manifest.files)
        body += "file " + f.name + " " + std::to_string(f.size) + " " + f.sha256 + " " + f.version +
                "\n";
    return body;
}

std::optional<TManifest> ParseManifestBody(std::string_view body, std::string* error) {
    TManifest manifest;
    // Product and serial may each appear once, anywhere among the file lines; a second one matches
    // no branch and is refused as not a manifest line.
    bool product = false, serial = false;
    std::set<std::string, std::less<>> names;
    int lineNumber = 0;
    while (!body.empty()) {
        ++lineNumber;
        const std::size_t end = body.find('\n');
        // Every line must end in a newline; an empty body skips the loop and fails for the missing
        // product.
        if (end == std::string_view::npos) {
            Fail(error, "the last line has no end");
            return std::nullopt;
        }
        const std::vector<std::string_view> f = Fields(body.substr(0, end));
        body.remove_prefix(end + 1);
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (f.size() == 2 && f[0] == "product" && !product && PlainName(f[1])) {
            manifest.product = std::string(f[1]);
            product = true;
        } else if (f.size() == 2 && f[0] == "serial" && !serial && Number(f[1], &manifest.serial)) {
            serial = true;
        } else if (f.size() == 5 && f[0] == "file") {
            // The checks run in order: a bad name is reported before a bad size, digest or
            // version, and those before a duplicate name.
            TManifestEntry entry{std::string(f[1]), 0, std::string(f[3]), std::string(f[4])};
            if (!PlainName(f[1])) {
                Fail(error, where + "the name is not a plain file name");
                return std::nullopt;
            }
            if (!Number(f[2], &entry.size) || !Digest(f[3]) || !Version(f[4])) {
                Fail(error, where + "a size, digest or version is malformed");
                return std::nullopt;
            }
            if (!names.insert(entry.name).second) {
                Fail(error, where + "the file is listed twice");
                return std::nullopt;
            }
            manifest.files.push_back(std::move(entry));
        } else {
            Fail(error, where + "not a line of a manifest");
            return std::nullopt;
        }
    }
    if (!product || !serial) {
        Fail(error, "the product or the serial is missing");
        return std::nullopt;
    }
    return manifest;
}

std::optional<TKeyPair> GenerateKeyPair(std::string* error) {
    // A fresh Ed25519 key; from the next line on, key owns it.
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!raw) {
        Fail(error, "no Ed25519 key could be made");
        return std::nullopt;
    }
    Key key(raw);
    std::unique_ptr<BIO, BioFree> pem(BIO_new(BIO_s_mem()));
    if (!pem || PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                         nullptr) != 1) {
        Fail(error, "the private key could not be written");
        return std::nullopt;
    }
    char* data = nullptr;
    // data points into the BIO's memory and is copied into the result before pem is freed.
    const long length = BIO_get_mem_data(pem.get(), &data);
    unsigned char publicKey[kPublicKeyBytes];
    std::size_t publicSize = sizeof publicKey;
    if (EVP_PKEY_get_raw_public_key(key.get(), publicKey, &publicSize) != 1 ||
        publicSize != kPublicKeyBytes) {
        Fail(error, "the public key could not be read");
        return std::nullopt;
    }
    return TKeyPair{std::string(data, std::size_t(length)), Base64(publicKey, publicSize)};
}

std::optional<std::string> SignManifest(const TManifest& manifest, std::string_view privatePem,
                                        std::string* error) {
    std::unique_ptr<BIO, BioFree> pem(BIO_new_mem_buf(privatePem.data(), int(privatePem.size())));
    Key key(pem ? PEM_read_bio_PrivateKey(pem.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        Fail(error, "the private key is not an Ed25519 key");
        return std::nullopt;
    }
    const std::string body = ManifestBody(manifest);
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    unsigned char signature[kSignatureBytes];
    std::size_t size = sizeof signature;
    // Ed25519 signs in one pass with no separate digest, so the digest argument is null and the
    // whole body goes to EVP_DigestSign.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(body.data()), body.size()) != 1) {
        Fail(error, "the manifest could not be signed");
        return std::nullopt;
    }
    // The result is the body, then "signature ", the 88 base64 characters of the 64-byte
    // signature, and a newline.
    return body + std::string(kSignaturePrefix) + Base64(signature, size) + "\n";
}

std::optional<TManifest> VerifyManifest(std::string_view file, std::string_view publicBase64,
                                        std::string* error) {
    // The last newline followed by the prefix is searched for, so the signature line must follow
    // at least one body line, whose newline stays in the body.
    const std::size_t at = file.rfind(std::string("\n") + std::string(kSignaturePrefix));
    const std::size_t line = at == std::string_view::npos ? at : at + 1;
    // The file must end in a newline, which is left out of the encoded signature.
    if (line == std::string_view::npos || file.empty() || file.back() != '\n') {
        Fail(error, "the manifest has no signature");
        return std::nullopt;
    }
    const std::string_view body = file.substr(0, line);
    // Example: with a 100-byte body and 88 signature characters the file is 199 bytes and line is
    // 100. The text taken starts at 110 and is 199 - 1 - 100 - 10 = 88 long.
    const std::string_view encoded = file.substr(line + kSignaturePrefix.size(),
                                                 file.size() - 1 - line - kSignaturePrefix.size());
    const std::optional<std::string> signature = FromBase64(encoded, kSignatureBytes);
    std::string_view publicText = publicBase64;
    // Line ends trailing the key file's content are dropped; any other extra character makes
    // decoding fail.
    while (!publicText.empty() && (publicText.back() == '\n' || publicText.back() == '\r'))
        publicText.remove_suffix(1);
    const std::optional<std::string> publicKey = FromBase64(publicText, kPublicKeyBytes);
    if (!signature || !publicKey) {
        // If the signature decoded, the key is blamed; otherwise the signature is, even when both
        // are bad.
        Fail(error, signature ? "the public key is malformed" : "the signature is malformed");
        return std::nullopt;
    }
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(publicKey->data()),
                                        publicKey->size()));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // The signature covers the body bytes exactly, so any change to a line, its order or its
    // newlines fails here.
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                         signature->size(), reinterpret_cast<const unsigned char*>(body.data()),
                         body.size()) != 1) {
        Fail(error, "the signature does not match the key");
        return std::nullopt;
    }
    // Only a signed body is read at all.
    return ParseManifestBody(body, error);
}

std::optional<std::string> FileSha256(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!in || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    char buffer[64 * 1024];
    // A short final read sets failbit but keeps its count, so the last partial block is still
    // hashed; the next read returns nothing and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        if (EVP_DigestUpdate(context.get(), buffer, std::size_t(in.gcount())) != 1)
            return std::nullopt;
    // Reaching end of file is expected; only a read error fails.
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1) return std::nullopt;
    static const char* hex = "0123456789abcdef";
    std::string text;
    // Two lowercase hex digits per byte, so 32 bytes give the 64 characters that Digest demands.
    for (unsigned int i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

}  // namespace upgrade::signature
