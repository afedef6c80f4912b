/*
 * Carries out the closing steps of the transfer window from the flags the batch split set.
 * RunClosingActions asks about a received notice first, then hands a received upgrade to
 * ApplyUpgrade. ApplyUpgrade either applies UPREG.DAT and starts UPAUTO.exe from the result
 * folder, or, when no registry update came, leaves a marker file in the folder UpgradeMarkerFolder
 * picks and tells the user. Programs start through the C library's command interpreter, so the
 * path is first quoted into one word.
 */
#include "keelbox/receive/closing_actions.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "keelbox/frame/file_io.h"
#include "keelbox/frame/frame.h"
#include "keelbox/receive/registry_update.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"

namespace keelbox {
namespace {

#if defined(_WIN32)
std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}
#else
// One word for the POSIX shell, whatever the path holds.
std::string Quoted(const std::filesystem::path& path) {
    // Each single quote closes the quoted word, adds an escaped quote and reopens it: a'b becomes
    // 'a'\''b'.
    std::string out = "'";
    for (char c : path.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool MayExecute(const std::filesystem::path& path) {
    std::error_code ec;
    auto perms = std::filesystem::status(path, ec).permissions();
    // A status that cannot be read counts as not executable, so the program is then run by sh as a
    // script.
    if (ec) return false;
    using std::filesystem::perms;
    return (perms & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}
#endif

bool CreateMarker(const std::filesystem::path& folder) {
    std::filesystem::path marker = folder / std::string(kUpgradeMarker);
    // Two tries; the marker counts as made only when fclose also succeeds, so a failed flush is
    // retried too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        File file = OpenFile(marker, "wb");
        if (file && std::fclose(file.release()) == 0) return true;
    }
    return false;
}

void ApplyUpgrade(ClosingContext& context) {
    // A registry update takes the place of the marker: its result is not checked, and UPAUTO.exe
    // runs only when it is found in the result folder and a runner is set.
    if (context.flags.registryUpdateReceived) {
        (void)ApplyRegistryUpdate(context.store, context.root, context.resultDir, context.view);
        std::fflush(nullptr);  // every open file on disk before another program starts
        std::optional<std::filesystem::path> program =
            platform::fs::FindFileNoCase(context.resultDir, kAutoProgram);
        if (program && context.runProgram) context.runProgram(*program);
        return;
    }
    if (CreateMarker(context.markerFolder))
        context.view.ShowMessageBox(std::string(kUpgradeReceived), MessageIcon::Information);
}

}  // namespace

void RunThroughInterpreter(const std::filesystem::path& program) {
#if defined(_WIN32)
    std::string command = Quoted(program);
#else
    std::string command = MayExecute(program) ? Quoted(program) : "sh " + Quoted(program);
#endif
    (void)std::system(command.c_str());
}

std::filesystem::path UpgradeMarkerFolder(std::string_view scriptDir) {
    std::error_code ec;
    const std::string base = BaseFolderOf(scriptDir);
    if (!base.empty()) {
        std::filesystem::path folder = PathFromCp949(base);
        if (std::filesystem::is_directory(folder, ec)) return folder;
    }
    if (const char* set = std::getenv("WARDBANK_PROGRAM_FOLDER"); set != nullptr && *set != '\0')
        return std::filesystem::path(set);
    return std::filesystem::path(platform::process::OwnExecutable()).parent_path();
}

void RunClosingActions(ClosingContext& context) {
    // The question is asked whenever a notice arrived, even when no notice window is set to show
    // it.
    if (context.flags.noticeReceived && context.view.AskYesNo(std::string(kNoticeQuestion)) &&
        context.showNotice)
        context.showNotice(FileInFolder(context.resultDir, std::string(kNoticeFile)));
    if (context.flags.upgradeReceived) ApplyUpgrade(context);
}

}  // namespace keelbox
