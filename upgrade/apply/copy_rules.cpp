/*
 * Decides where a downloaded file goes and installs it there. TargetFor picks a folder kind from
 * the name's extension, and TargetFolder maps that kind under the program folder. InstallFile
 * copies into a temporary file beside the target and renames it into place. ReplacesADatabase lets
 * callers refuse a file whose installed counterpart is an SQLite database, counting its journal,
 * WAL and shared-memory companions.
 */
#include "upgrade/apply/copy_rules.h"

#include <array>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

namespace patchapply {

std::string Extension(std::string_view name) {
    // The extension runs from the first dot: "lib.so.1" gives "so.1", so such a file goes to the
    // Data folder.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    return platform::text::AsciiLower(name.substr(dot + 1));
}

Target TargetFor(std::string_view name) {
    // The empty entry sends names without a dot to the program folder.
    static constexpr std::array<std::string_view, 6> kProgram = {"exe", "dll", "bin",
                                                                 "txt", "so",  ""};
    // The vendor's public key is read beside the programs; a new one comes in a signed set.
    if (platform::text::AsciiLower(name) == "upgrade.pub") return Target::ProgramFolder;
    const std::string extension = Extension(name);
    for (std::string_view e : kProgram)
        if (extension == e) return Target::ProgramFolder;
    // Example: "Report.SCR" lowers to "scr" and goes to Script; any other unknown extension goes
    // to Data.
    if (extension == "scr" || extension == "scp") return Target::ScriptFolder;
    return Target::DataFolder;
}

std::filesystem::path TargetFolder(const std::filesystem::path& programFolder, Target target) {
    switch (target) {
        case Target::ProgramFolder:
            return programFolder;
        case Target::ScriptFolder:
            return programFolder / "Script";
        case Target::DataFolder:
            return programFolder / "Data";
    }
    // Reached only for a value outside the enumeration.
    return programFolder;
}

namespace {

namespace fs = std::filesystem;

std::string FirstBytes(const fs::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A short file yields fewer bytes, so it matches no magic.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool IsProgram(const fs::path& file) {
    const std::string head = FirstBytes(file, 4);
    // An ELF header or a "#!" line marks an executable, whose new copy gets execute bits.
    return head ==
               "\x7f"
               "ELF" ||
           head.rfind("#!", 0) == 0;
}

bool IsSqliteDatabase(const fs::path& file) {
    static const std::string kMagic("SQLite format 3\0", 16);
    return FirstBytes(file, kMagic.size()) == kMagic;
}

fs::perms NewFilePermissions(const fs::path& from) {
    using fs::perms;
    perms bits = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    if (IsProgram(from)) bits |= perms::owner_exec | perms::group_exec | perms::others_exec;
    return bits;
}

}  // namespace

bool InstallFile(const fs::path& from, const fs::path& folder, std::string* error,
                 const std::string& name) {
    const std::string ownName = from.filename().string();
    const std::optional<fs::path> installed = platform::fs::FindFileNoCase(folder, ownName);
    // An installed file found case-insensitively keeps its existing spelling; otherwise name, when
    // given, becomes the new file's name.
    const fs::path target = installed ? *installed : folder / (name.empty() ? ownName : name);
    // The temporary sits in the target folder, so the rename stays on one file system and replaces
    // the target in one step.
    const fs::path temporary = folder / ("." + ownName + ".part");
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    // A replaced file keeps its permission bits, while a new file gets them from its content.
    fs::perms perms = fs::is_regular_file(old) ? old.permissions() : NewFilePermissions(from);
    perms &= ~(fs::perms::group_write | fs::perms::others_write);
    if (!platform::fs::CopyFileInBlocks(from, temporary, error)) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::permissions(temporary, perms, ec);
    // A rename failure is reported through error when one is given, and the temporary is removed.
    fs::rename(temporary, target, ec);
    if (ec) {
        if (error) *error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

bool ReplacesADatabase(const fs::path& folder, const std::string& name) {
    std::string base = name;
    for (std::string_view companion : {"-journal", "-wal", "-shm"}) {
        const std::string lower = platform::text::AsciiLower(base);
        // The size test keeps a bare "-wal" from being stripped to an empty name.
        if (lower.size() > companion.size() &&
            lower.compare(lower.size() - companion.size(), companion.size(), companion) == 0) {
            // Only one suffix is stripped, so "Office.db-wal" checks "Office.db".
            base.resize(base.size() - companion.size());
            break;
        }
    }
    const std::optional<fs::path> installed = platform::fs::FindFileNoCase(folder, base);
    return installed && IsSqliteDatabase(*installed);
}

}  // namespace patchapply
