/*
 * Reads the product's installed-file entries and the server host from the registry, and writes the
 * two files a run leaves in a folder. Upgrade.ini is fixed-width: FormatUpgradeIni pads each name
 * to 30 bytes and each version to 13, and ParseUpgradeIni reads the same columns back, so the two
 * widths serve both directions. Upgrade.Log grows by one dated block per call, written in CP949.
 */
#include "upgrade/fetch/installed_files.h"

#include <cstdio>
#include <fstream>

#include "platform/text/ascii.h"
#include "platform/text/cp949.h"

namespace patchline {
namespace {

constexpr std::size_t kIniNameWidth = 30;
constexpr std::size_t kIniVersionWidth = 13;

// Cut or blank-padded to exactly width bytes.
std::string Field(std::string_view bytes, std::size_t width) {
    // The field is cut first, and resize then pads a short one with blanks: "A.EXE" at width 30
    // becomes those 5 bytes and 25 blanks.
    std::string field(bytes.substr(0, width));
    field.resize(width, ' ');
    return field;
}

std::string Trimmed(std::string_view text) {
    // Only blanks are trimmed, not tabs; an all-blank field gives an empty string, which
    // ParseUpgradeIni then drops.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

std::string ProductKeyPath(std::string_view productCode) {
    return "Software\\PATCHDESK\\" + std::string(productCode);
}

std::optional<std::vector<InstalledFile>> ReadInstalledFiles(platform::registry::Store& store,
                                                             std::string_view productCode) {
    const std::string path = ProductKeyPath(productCode);
    std::optional<platform::registry::Key> product = store.OpenKey(path, false);
    // A missing product key gives nothing, unlike a key without sub-keys, which gives an empty
    // list.
    if (!product) return std::nullopt;
    std::vector<InstalledFile> entries;
    for (const std::string& name : product->SubKeyNames()) {
        std::optional<platform::registry::Key> sub = store.OpenKey(path + "\\" + name, false);
        // This is a break, not a continue: entries after a broken sub-key are dropped as well, and
        // the shorter list still counts as a success.
        if (!sub) break;
        std::optional<std::string> dir = sub->ReadText("Dir");
        std::optional<std::string> ver = sub->ReadText("Ver");
        if (!dir || !ver) break;
        // ASCII upper-casing lets the engine's comparison with "SETUP.EXE" match whatever letter
        // case the registry holds.
        entries.push_back({platform::text::AsciiUpper(name), *dir, *ver});
    }
    return entries;
}

std::string ServerHost(platform::registry::Store& store) {
    if (std::optional<platform::registry::Key> key = store.OpenKey("Software\\PATCHDESK", false))
        if (std::optional<std::string> host = key->ReadText("Server"); host && !host->empty())
            return *host;
    return "127.0.0.1";
}

std::string FormatUpgradeIni(const std::vector<ReceivedFile>& files) {
    std::string text;
    for (const ReceivedFile& f : files)
        text += Field(f.name, kIniNameWidth) + Field(f.version, kIniVersionWidth) + "\r\n";
    return text;
}

std::string FormatUpgradeLog(const std::tm& now, const std::vector<std::string>& lines) {
    char stamp[128];
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted; snprintf cuts the stamp at
    // 127 bytes rather than overflow the buffer.
    std::snprintf(stamp, sizeof stamp, "<------// %04d년 %02d월 %02d일 - %02d:%02d:%02d //------>",
                  now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
                  now.tm_sec);
    // The stamp and the lines stay UTF-8 until here, so the log on disk is CP949 throughout.
    std::string text = "\r\n" + platform::text::ToCp949(stamp) + "\r\n";
    for (const std::string& line : lines)
        text += platform::text::ToCp949(line) + "\r\n";
    return text;
}

std::vector<ReceivedFile> ParseUpgradeIni(std::string_view text) {
    std::vector<ReceivedFile> files;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line of thirty bytes or fewer has no version column; a line of 31 to 42 bytes takes
        // whatever remains as its version, since substr clamps the count.
        if (line.size() <= kIniNameWidth) continue;
        ReceivedFile file{Trimmed(line.substr(0, kIniNameWidth)),
                          Trimmed(line.substr(kIniNameWidth, kIniVersionWidth))};
        if (!file.name.empty() && !file.version.empty()) files.push_back(std::move(file));
    }
    return files;
}

bool WriteUpgradeIni(const std::filesystem::path& folder, const std::vector<ReceivedFile>& files) {
    std::ofstream out(folder / "Upgrade.ini", std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string text = FormatUpgradeIni(files);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the check makes a failed final flush count as a failure.
    out.close();
    return !out.fail();
}

void AppendUpgradeLog(const std::filesystem::path& folder, const std::tm& now,
                      const std::vector<std::string>& lines) {
    // The file is opened for appending and created if absent; when it cannot be opened the write
    // does nothing and no error is reported.
    std::ofstream out(folder / "Upgrade.Log", std::ios::binary | std::ios::app);
    const std::string text = FormatUpgradeLog(now, lines);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace patchline
