#pragma once
// What the sandbox upgrade server offers: the files of its folder named in its manifest, each
// with the version the manifest gives, and the reading of a client's login request.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "upgrade/signature/versions.h"

namespace upgradehost {

struct Offer {
    std::string name;  // as the manifest and the folder spell it
    std::string version;
    std::filesystem::path path;
};

struct InstalledEntry {
    std::string name;
    std::string version;
};

struct LoginRequest {
    std::string userId;  // without its padding
    std::string productCode;
    std::vector<InstalledEntry> installed;  // empty for "<:>"
};

// The body of a login request (after the length field, ETX included); nothing when it is
// not one.
std::optional<LoginRequest> ParseLoginRequest(std::string_view body);

// Versions compare as the office's upgrade check compares them.
using upgrade::signature::CompareVersions;

// The manifest: one "name version" per line; blank lines and lines starting with "#" are
// skipped. Every name must be a plain file name present in the folder. False with *error set
// when the manifest cannot be read or names a file that is not there.
[[nodiscard]] bool ReadManifest(const std::filesystem::path& manifest,
                                const std::filesystem::path& folder, std::vector<Offer>* offers,
                                std::string* error);

// The offers newer than what the client has installed, or not installed at all (names
// compared without regard to case), in manifest order.
std::vector<Offer> NewerFiles(const std::vector<Offer>& offers,
                              const std::vector<InstalledEntry>& installed);

}  // namespace upgradehost
