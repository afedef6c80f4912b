#pragma once
// Whether a downloaded upgrade set is the vendor's: checked before anything of it is installed
// when the office holds the vendor's public key (upgrade.pub in its program folder).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace upgrade::signature {

inline constexpr const char* kPublicKeyFileName = "upgrade.pub";

enum class TDownloadVerdict {
    Accepted,
    NoManifest,    // UPGRADE.SIG did not come
    BadSignature,  // it does not verify with the office's key, or cannot be read
    NotListed,     // a downloaded file is not in the manifest
    Changed,       // a downloaded file differs in size or digest from its line
    Withheld,      // a listed file newer than the installed one did not come
    Downgrade,     // a listed version is older than the one installed
    Replayed,      // the serial is below the last one this office accepted
};

struct TDownloadCheck {
    std::string publicKey;         // the content of upgrade.pub
    std::uint64_t lastSerial = 0;  // the last serial accepted, 0 for none
    // The version registered for an installed file; nothing when it is not installed.
    std::function<std::optional<std::string>(const std::string& name)> installedVersion;
};

struct TDownloadResult {
    TDownloadVerdict verdict = TDownloadVerdict::NoManifest;
    std::string detail;        // which file or check, for the log
    std::uint64_t serial = 0;  // the accepted set's serial
};

// Checks every file of the download folder (UPGRADE.SIG aside) against the signed manifest.
TDownloadResult CheckDownload(const std::filesystem::path& folder, const TDownloadCheck& check);

// The log's words for a verdict, in Korean (UTF-8).
const char* VerdictText(TDownloadVerdict verdict);

}  // namespace upgrade::signature
