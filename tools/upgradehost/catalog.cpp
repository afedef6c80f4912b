/*
 * Reads the server's manifest into offers, parses a client's login request, and picks the offers
 * that client lacks or has in an older version. ParseLoginRequest hands the "<name:version>" tail
 * of the body to ParseList. NewerFiles compares the offers ReadManifest produced with the
 * installed list of a parsed request.
 */
#include "tools/upgradehost/catalog.h"

#include <fstream>
#include <sstream>

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

namespace upgradehost {
namespace {

// The user id fills this many characters right after the 'S'; the spaces padding its front are
// stripped below.
constexpr std::size_t kUserIdWidth = 10;

// "<name:version>" entries; false when the list is not made of them.
bool ParseList(std::string_view list, std::vector<InstalledEntry>* entries) {
    // Without this case "<:>" would parse as one entry with an empty name and version.
    if (list == "<:>") return true;
    while (!list.empty()) {
        const std::size_t end = list.find('>');
        // Each entry runs from '<' to the first '>', and the version is everything after its first
        // colon: "<A.DLL:1.2><B:3>" gives A.DLL 1.2, then B 3.
        if (list.front() != '<' || end == std::string_view::npos) return false;
        const std::string_view entry = list.substr(1, end - 1);
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos) return false;
        entries->push_back(
            {std::string(entry.substr(0, colon)), std::string(entry.substr(colon + 1))});
        list.remove_prefix(end + 1);
    }
    return true;
}

}  // namespace

std::optional<LoginRequest> ParseLoginRequest(std::string_view body) {
    // The shortest body is 12 characters: 'S', the 10-character id and the closing ETX.
    if (body.size() < 1 + kUserIdWidth + 1 || body.front() != 'S' || body.back() != '\x03')
        return std::nullopt;
    body.remove_suffix(1);
    LoginRequest request;
    std::string_view user = body.substr(1, kUserIdWidth);
    while (!user.empty() && user.front() == ' ')
        user.remove_prefix(1);
    request.userId = user;
    std::string_view rest = body.substr(1 + kUserIdWidth);
    // The product code is whatever lies between the id field and the first '<', and it may be
    // empty.
    const std::size_t list = rest.find('<');
    if (list == std::string_view::npos) return std::nullopt;
    request.productCode = rest.substr(0, list);
    if (!ParseList(rest.substr(list), &request.installed)) return std::nullopt;
    return request;
}

bool ReadManifest(const std::filesystem::path& manifest, const std::filesystem::path& folder,
                  std::vector<Offer>* offers, std::string* error) {
    std::ifstream in(manifest);
    if (!in) {
        *error = "cannot read the manifest " + manifest.string();
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR of a CRLF line so it does not end up in the version.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string name, version;
        // A blank line fails the read and is skipped; fields after the version are ignored.
        if (!(fields >> name) || name.starts_with("#")) continue;
        fields >> version;
        if (!platform::fs::IsPlainFileName(name) || version.empty() ||
            !std::filesystem::is_regular_file(folder / name)) {
            *error =
                "manifest line not usable (a plain file name of the folder and a version): " + line;
            return false;
        }
        offers->push_back({name, version, folder / name});
    }
    return true;
}

std::vector<Offer> NewerFiles(const std::vector<Offer>& offers,
                              const std::vector<InstalledEntry>& installed) {
    std::vector<Offer> newer;
    for (const Offer& offer : offers) {
        // A name not installed counts as older. If a name appears twice, the last entry decides.
        bool older = true;
        for (const InstalledEntry& entry : installed)
            if (platform::text::EqualsNoCase(entry.name, offer.name))
                older = CompareVersions(entry.version, offer.version) < 0;
        if (older) newer.push_back(offer);
    }
    return newer;
}

}  // namespace upgradehost
