#pragma once
// The signed manifest of an upgrade set (UPGRADE.SIG): which files a vendor released, with
// their sizes, SHA-256 digests and versions, under a serial number that only grows, signed
// with the vendor's Ed25519 key. It travels as one more ordinary file of a download, so the
// wire protocol stays as it is.
//
//   product Wardbank
//   serial 42
//   file libnumcheck.so 123456 <64 hex digits> 1.3.2.7
//   signature <base64 of the 64-byte signature over every line above>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace upgrade::signature {

inline constexpr const char* kManifestFileName = "UPGRADE.SIG";

struct TManifestEntry {
    std::string name;  // a plain file name
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
    std::string version;
};

struct TManifest {
    std::string product;
    std::uint64_t serial = 0;
    std::vector<TManifestEntry> files;

    const TManifestEntry* Find(std::string_view name) const;
};

// The signed part of the manifest: every line but the signature, each ended by "\n".
std::string ManifestBody(const TManifest& manifest);

// Reads the signed part; nothing (and why in *error) for anything not exactly as written above:
// a name with a path or an odd character, a size or digest that is not a number, a line twice.
std::optional<TManifest> ParseManifestBody(std::string_view body, std::string* error);

// A key pair: the private key as PEM (PKCS#8), the public key as one line of base64 of its 32
// raw bytes.
struct TKeyPair {
    std::string privatePem;
    std::string publicBase64;
};
std::optional<TKeyPair> GenerateKeyPair(std::string* error);

// The whole file: body and signature line. Nothing when the key cannot sign.
std::optional<std::string> SignManifest(const TManifest& manifest, std::string_view privatePem,
                                        std::string* error);

// Checks a whole UPGRADE.SIG against the public key; the manifest when the signature holds.
std::optional<TManifest> VerifyManifest(std::string_view file, std::string_view publicBase64,
                                        std::string* error);

// SHA-256 of a file as lower-case hex; nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::filesystem::path& file);

}  // namespace upgrade::signature
