#include "upgrade/signature/download_check.h"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "upgrade/signature/signed_manifest.h"
#include "upgrade/signature/versions.h"

namespace upgrade::signature {

namespace {

namespace fs = std::filesystem;

// A manifest is a few lines per file; anything far larger is not one.
constexpr std::uintmax_t kManifestLimit = 1024 * 1024;

TDownloadResult Refused(TDownloadVerdict verdict, std::string detail) {
    return {verdict, std::move(detail), 0};
}

std::optional<std::string> ReadManifestFile(const fs::path& path) {
    std::error_code failed;
    if (!fs::is_regular_file(path, failed) || fs::file_size(path, failed) > kManifestLimit ||
        failed)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof()) return std::nullopt;
    return text;
}

// Every downloaded file is listed, with the same size and digest.
std::optional<TDownloadResult> CheckDownloadedFiles(const fs::path& folder,
                                                    const TManifest& manifest,
                                                    std::set<std::string>* downloaded) {
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
        const std::string name = entry.path().filename().string();
        if (name == kManifestFileName) continue;
        const TManifestEntry* line = manifest.Find(name);
        if (!line || !entry.is_regular_file()) return Refused(TDownloadVerdict::NotListed, name);
        const std::optional<std::string> digest = FileSha256(entry.path());
        if (entry.file_size(failed) != line->size || failed || digest != line->sha256)
            return Refused(TDownloadVerdict::Changed, name);
        downloaded->insert(name);
    }
    if (failed) return Refused(TDownloadVerdict::Changed, folder.string());
    return std::nullopt;
}

}  // namespace

TDownloadResult CheckDownload(const fs::path& folder, const TDownloadCheck& check) {
    const std::optional<std::string> file = ReadManifestFile(folder / kManifestFileName);
    if (!file) return Refused(TDownloadVerdict::NoManifest, kManifestFileName);
    std::string error;
    const std::optional<TManifest> manifest = VerifyManifest(*file, check.publicKey, &error);
    if (!manifest) return Refused(TDownloadVerdict::BadSignature, error);
    // The same set again is no threat (its files are checked as the first time), and an applier
    // that failed must be able to try it again; an older set is a replay.
    if (manifest->serial < check.lastSerial)
        return Refused(TDownloadVerdict::Replayed, "serial " + std::to_string(manifest->serial) +
                                                       " after " +
                                                       std::to_string(check.lastSerial));
    std::set<std::string> downloaded;
    if (auto refused = CheckDownloadedFiles(folder, *manifest, &downloaded)) return *refused;
    for (const TManifestEntry& line : manifest->files) {
        const std::optional<std::string> installed =
            check.installedVersion ? check.installedVersion(line.name) : std::nullopt;
        const int order = installed ? CompareVersions(line.version, *installed) : 1;
        if (order < 0 && downloaded.count(line.name))
            return Refused(TDownloadVerdict::Downgrade, line.name + " " + line.version);
        if (order > 0 && !downloaded.count(line.name))
            return Refused(TDownloadVerdict::Withheld, line.name);
    }
    return {TDownloadVerdict::Accepted, {}, manifest->serial};
}

const char* VerdictText(TDownloadVerdict verdict) {
    switch (verdict) {
        case TDownloadVerdict::Accepted:
            return "accepted";
        case TDownloadVerdict::NoManifest:
            return "no signed manifest came with the download";
        case TDownloadVerdict::BadSignature:
            return "the manifest cannot be read or its signature does not verify";
        case TDownloadVerdict::NotListed:
            return "a downloaded file is not in the signed manifest";
        case TDownloadVerdict::Changed:
            return "a downloaded file differs from its signed size or digest";
        case TDownloadVerdict::Withheld:
            return "a newer file of the signed set did not come";
        case TDownloadVerdict::Downgrade:
            return "the signed set would install an older version";
        case TDownloadVerdict::Replayed:
            return "the signed set is older than the last one accepted";
    }
    return "unknown";
}

}  // namespace upgrade::signature
