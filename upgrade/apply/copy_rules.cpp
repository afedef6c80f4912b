#include "upgrade/apply/copy_rules.h"

#include <array>
#include <system_error>

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

namespace patchapply {

std::string Extension(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    return platform::text::AsciiLower(name.substr(dot + 1));
}

Target TargetFor(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kProgram = {"exe", "dll", "bin",
                                                                 "txt", "so",  ""};
    const std::string extension = Extension(name);
    for (std::string_view e : kProgram)
        if (extension == e) return Target::ProgramFolder;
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
    return programFolder;
}

bool InstallFile(const std::filesystem::path& from, const std::filesystem::path& folder,
                 std::string* error) {
    namespace fs = std::filesystem;
    const fs::path target = folder / from.filename();
    const fs::path temporary = folder / ("." + from.filename().string() + ".part");
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    const fs::perms perms =
        fs::is_regular_file(old) ? old.permissions() : fs::status(from, ec).permissions();
    if (!platform::fs::CopyFileInBlocks(from, temporary, error)) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::permissions(temporary, perms, ec);
    fs::rename(temporary, target, ec);
    if (ec) {
        if (error) *error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace patchapply
