/*
 * Installs a downloaded upgrade from the program folder's Upgrade folder. Run walks each
 * downloaded file and copies it into its registered folder, or into the folder its extension
 * selects. A SETUP.EXE archive is checked before anything is copied, then later unpacked into
 * Upgrade/zipTemp, and its entries are copied by the same rules. Only after at least one file was
 * handled does the run write the update date, empty the download folder and start the program
 * again. All user feedback goes through ApplierView.
 */
#include "upgrade/apply/applier.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "upgrade/apply/archive.h"
#include "upgrade/apply/copy_rules.h"
#include "upgrade/fetch/installed_files.h"

namespace patchapply {
namespace {

namespace fs = std::filesystem;
using platform::text::AsciiUpper;

constexpr const char* kOneFileCopied = "버전업된 하나의 파일을 복사하였습니다.";
// Progress starts here and rises by one per downloaded file, so the third file shows 17 before the
// bar jumps to 97 at the end.
constexpr int kFirstProgress = 15;

fs::path UpgradeFolder(const fs::path& programFolder) {
    return programFolder / "Upgrade";
}

std::string KeyPath(const std::string& productCode) {
    return "Software\\PATCHDESK\\" + productCode;
}

// The versions the download came with (Upgrade.ini in the program folder), by upper-cased
// name.
std::map<std::string, std::string> ReceivedVersions(const fs::path& programFolder) {
    // A missing Upgrade.ini leaves the map empty, so no new file gets a registry entry.
    std::map<std::string, std::string> versions;
    const std::optional<fs::path> ini = platform::fs::FindFileNoCase(programFolder, "Upgrade.ini");
    if (!ini) return versions;
    std::ifstream in(*ini, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const patchline::ReceivedFile& file : patchline::ParseUpgradeIni(text))
        versions[AsciiUpper(file.name)] = file.version;
    return versions;
}

class Run {
public:
    Run(const ApplierSetup& setup, ApplierView& view) : setup_(setup), view_(view) {}

    void Execute() {
        view_.SetProgress(kFirstProgress);
        view_.SetStatus("업그레이드 파일들을 체크 중입니다...");
        // A refused archive stops the run before any file is copied, so the update date is not
        // written and nothing is cleaned up or restarted.
        if (!ArchiveAcceptable()) return;
        int handled = 0;
        for (const std::string& name :
             platform::fs::ListRegularFiles(UpgradeFolder(setup_.programFolder))) {
            // The download's list, and the vendor's signed list the client checked before
            // this run: neither is a file of the program.
            const std::string upper = AsciiUpper(name);
            if (upper == "UPGRADE.INI" || upper == "UPGRADE.SIG") continue;
            view_.SetProgress(kFirstProgress + handled);
            ++handled;
            // Only a failed unpack of SETUP.EXE stops the loop; other files that fail to copy are
            // reported and the loop goes on.
            if (!HandleFile(name)) return;
        }
        // With nothing handled, the update date stays as it was and the program is not started.
        if (handled == 0) {
            view_.SetStatus("버전업된 파일이 존재 하지 않습니다.");
            view_.Message("업그레이드 정보가 없습니다.");
            return;
        }
        view_.SetProgress(97);
        view_.SetStatus("버전업된 파일을 모두 복사 하였습니다.");
        // A failed write leaves the downloads in place and the program unstarted.
        if (!WriteUpdateDate()) {
            view_.Message("레지스트리 업데이트중 오류가 발생하였습니다.");
            return;
        }
        view_.SetProgress(100);
        view_.SetStatus("업그레이드를 완료 하였습니다.");
        view_.Message("업그레이드를 완료 하였습니다.");
        // The downloads go before the program comes back, so it never finds them again.
        CleanUpDownloads(setup_.programFolder);
        // A missing start callback gets the same message as a failed start.
        if (!setup_.startProgram || !setup_.startProgram(setup_.program))
            view_.Message("실행파일 패스 오류로 응용프로그램을 실행시킬수가 없습니다.");
    }

private:
    // The program archive is checked before any file is copied, so a refused archive leaves
    // the installation as it was.
    bool ArchiveAcceptable() {
        const std::optional<fs::path> archive =
            platform::fs::FindFileNoCase(UpgradeFolder(setup_.programFolder), "SETUP.EXE");
        // No archive among the downloads leaves nothing to check.
        if (!archive) return true;
        const ArchiveCheck check = CheckArchive(*archive);
        if (check.ok) return true;
        view_.Message(check.error + "\n자동업그레이드를 종료 합니다.");
        return false;
    }

    // False when the run must stop.
    bool HandleFile(const std::string& name) {
        const fs::path file = UpgradeFolder(setup_.programFolder) / name;
        const std::string upper = AsciiUpper(name);
        if (upper == "SETUP.EXE") return UnpackAndCopy(file);
        for (const RegisteredFile& r : setup_.registered) {
            // Registered names are compared upper-cased, so "a.dll" from the server matches a
            // registered "A.DLL".
            if (AsciiUpper(r.name) != upper) continue;
            if (RefusedAsDatabase(fs::path(r.dir), name)) return true;
            // Installed under the registered name, whatever spelling the server used.
            if (InstallFile(file, fs::path(r.dir), nullptr, r.name))
                view_.SetStatus(kOneFileCopied);
            else
                view_.Message(fs::path(r.dir).string());
            // The first matching registration settles the file, whether its copy succeeded or not.
            return true;
        }
        CopyByRules(file);
        return true;
    }

    void CopyByRules(const fs::path& file) {
        const fs::path folder =
            TargetFolder(setup_.programFolder, TargetFor(file.filename().string()));
        if (RefusedAsDatabase(folder, file.filename().string())) return;
        std::error_code ec;
        // The error is ignored; a folder that cannot be made shows up as a failed install instead.
        fs::create_directories(folder, ec);
        // A failed copy is silent here and leaves the registry untouched.
        if (!InstallFile(file, folder)) return;
        view_.SetStatus(kOneFileCopied);
        RegisterNewFile(file.filename().string(), folder);
    }

    // A file the installed-file registry did not know gets its entry with the version it came
    // with: the client reports only registered files, and the server would offer an unknown
    // one again at every start, each time restarting the program.
    void RegisterNewFile(const std::string& name, const fs::path& folder) {
        const auto version = received_.find(AsciiUpper(name));
        // Nothing is registered when Upgrade.ini did not list the file or when there is no
        // registry.
        if (version == received_.end() || setup_.registry == nullptr) return;
        std::optional<platform::registry::Key> key =
            setup_.registry->OpenKey(KeyPath(setup_.productCode) + "\\" + name, true);
        // Dir gets a trailing separator, since appending an empty path to the folder adds one.
        if (!key || !key->WriteText("Dir", (folder / "").string()) ||
            !key->WriteText("Ver", version->second))
            view_.SetStatus(name + " : 설치한 파일의 버전을 레지스트리에 기록하지 못하였습니다.");
    }

    // The office's tables are its own: an upgrade never replaces them.
    bool RefusedAsDatabase(const fs::path& folder, const std::string& name) {
        if (!ReplacesADatabase(folder, name)) return false;
        view_.SetStatus(name + " : 사무소의 자료 파일이므로 업그레이드로 바꾸지 않습니다.");
        return true;
    }

    bool UnpackAndCopy(const fs::path& archive) {
        // The archive is unpacked beside the downloads, so the clean-up of Upgrade removes it with
        // the rest.
        const fs::path temp = UpgradeFolder(setup_.programFolder) / "zipTemp";
        std::error_code ec;
        fs::create_directories(temp, ec);
        view_.SetStatus("압축파일을 해제하고 있습니다.");
        std::string error;
        // UnpackArchive checks the archive again before writing, and a failure here stops the
        // whole run.
        if (!UnpackArchive(archive, temp, &error)) {
            view_.Message(error + "\n자동업그레이드를 종료 합니다.");
            return false;
        }
        for (const std::string& name : platform::fs::ListRegularFiles(temp))
            CopyByRules(temp / name);
        return true;
    }

    bool WriteUpdateDate() {
        // Without a registry the date cannot be written, and Execute reports that as a registry
        // error.
        if (setup_.registry == nullptr) return false;
        std::optional<platform::registry::Key> key =
            setup_.registry->OpenKey(KeyPath(setup_.productCode), false);
        return key && key->WriteText("UpdateDt", setup_.today());
    }

    const ApplierSetup& setup_;
    ApplierView& view_;
    // Declared after setup_, so setup_ is bound before Upgrade.ini is read; the versions are read
    // once, when the run is built.
    const std::map<std::string, std::string> received_ = ReceivedVersions(setup_.programFolder);
};

}  // namespace

const std::vector<std::string>& ProductCodes() {
    static const std::vector<std::string> codes = {"NA", "NB", "NC", "ND", "NE",
                                                   "NF", "NG", "NH", "NK"};
    return codes;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Fewer than two arguments end the run silently with the default verdict.
    if (arguments.size() < 2) return line;
    line.productCode = AsciiUpper(arguments[0]);
    line.program = arguments[1];
    line.verdict = CommandLine::Verdict::EndWithMessage;
    const std::vector<std::string>& codes = ProductCodes();
    // Example: {"nb", "App"} gives the code "NB", found in the list, and the verdict Proceed.
    if (std::find(codes.begin(), codes.end(), line.productCode) == codes.end()) {
        line.message = "Application not found : " + line.productCode;
    } else if (line.program.empty()) {
        line.message = "실행파일이 파라미터로 입력되지 않았습니다.";
    } else {
        line.verdict = CommandLine::Verdict::Proceed;
    }
    return line;
}

std::optional<std::vector<RegisteredFile>> ReadRegisteredFiles(platform::registry::Store& store,
                                                               const std::string& productCode) {
    const std::string path = KeyPath(productCode);
    std::optional<platform::registry::Key> product = store.OpenKey(path, false);
    if (!product) return std::nullopt;
    std::vector<RegisteredFile> files;
    for (const std::string& name : product->SubKeyNames()) {
        std::optional<platform::registry::Key> sub = store.OpenKey(path + "\\" + name, false);
        // One unreadable sub-key or value makes the whole list unavailable rather than partial; a
        // product key with no sub-keys gives an empty list.
        if (!sub) return std::nullopt;
        std::optional<std::string> dir = sub->ReadText("Dir");
        std::optional<std::string> version = sub->ReadText("Ver");
        if (!dir || !version) return std::nullopt;
        files.push_back({name, *dir, *version});
    }
    return files;
}

void RunApplier(const ApplierSetup& setup, ApplierView& view) {
    Run(setup, view).Execute();
}

void CleanUpDownloads(const fs::path& programFolder) {
    platform::fs::EmptyFolder(UpgradeFolder(programFolder));
}

}  // namespace patchapply
