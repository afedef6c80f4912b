/*
 * Decides whether a downloaded folder may be installed. CheckDownload reads the manifest file and
 * has VerifyManifest check its signature against the office key. It refuses a serial below the
 * last one accepted, matches every file in the folder against its manifest line, and finally
 * checks every manifest line against the installed version. The first failing check returns its
 * verdict with a detail for the log, and only acceptance carries the manifest's serial.
 */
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
    // A path that is not a regular file, is over the limit or has an unreadable size yields
    // nothing; a failed size call returns the largest value, which also exceeds the limit.
    if (!fs::is_regular_file(path, failed) || fs::file_size(path, failed) > kManifestLimit ||
        failed)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened leaves the stream failed without end of file, so it yields
    // nothing.
    if (!in.good() && !in.eof()) return std::nullopt;
    return text;
}

// Every downloaded file is listed, with the same size and digest.
std::optional<TDownloadResult> CheckDownloadedFiles(const fs::path& folder,
                                                    const TManifest& manifest,
                                                    std::set<std::string>* downloaded) {
    std::error_code failed;
    // If the folder cannot be listed, the loop runs zero times and the check after it refuses with
    // the folder's name.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
        const std::string name = entry.path().filename().string();
        if (name == kManifestFileName) continue;
        const TManifestEntry* line = manifest.Find(name);
        // Names are compared exactly; an entry that is not a regular file, such as a subfolder, is
        // refused even when its name is listed.
        if (!line || !entry.is_regular_file()) return Refused(TDownloadVerdict::NotListed, name);
        const std::optional<std::string> digest = FileSha256(entry.path());
        // An unreadable file gives no digest, and an empty digest never equals a listed one.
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
    // With no installedVersion callback, or no version for a name, the line counts as newer than
    // installed, so its file must have been downloaded.
    for (const TManifestEntry& line : manifest->files) {
        const std::optional<std::string> installed =
            check.installedVersion ? check.installedVersion(line.name) : std::nullopt;
        const int order = installed ? CompareVersions(line.version, *installed) : 1;
        // An older line is refused only when its file was actually sent; a line equal to the
        // installed version passes whether sent or not.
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
            return "서명 확인됨";
        case TDownloadVerdict::NoManifest:
            return "서명된 목록(UPGRADE.SIG)이 함께 오지 않았습니다";
        case TDownloadVerdict::BadSignature:
            return "서명된 목록을 읽을 수 없거나 서명이 맞지 않습니다";
        case TDownloadVerdict::NotListed:
            return "서명된 목록에 없는 파일을 받았습니다";
        case TDownloadVerdict::Changed:
            return "받은 파일의 크기나 해시가 서명된 목록과 다릅니다";
        case TDownloadVerdict::Withheld:
            return "서명된 목록의 새 파일이 오지 않았습니다";
        case TDownloadVerdict::Downgrade:
            return "설치된 것보다 오래된 버전입니다";
        case TDownloadVerdict::Replayed:
            return "이미 받아들인 것보다 오래된 서명 목록입니다";
    }
    // Reached only for a value outside the enumeration.
    return "알 수 없는 결과";
}

}  // namespace upgrade::signature
