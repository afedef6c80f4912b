#pragma once
// The applier without its window: the command line, the registered files, the copy of every
// downloaded file, the update date, the restart of the program and the clean-up. It talks
// to the user through ApplierView, which the window implements and tests script.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace patchapply {

// The product codes of the family; "NB" is this program's.
const std::vector<std::string>& ProductCodes();

struct CommandLine {
    enum class Verdict { Proceed, EndSilently, EndWithMessage };
    Verdict verdict = Verdict::EndSilently;
    std::string productCode;  // upper-cased
    std::string program;
    std::string message;  // UTF-8, for EndWithMessage
};

// The arguments after the program's own name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

struct RegisteredFile {
    std::string name;  // as the registry keeps it
    std::string dir;
    std::string version;
};

// Every sub-key of the product key with its Dir and Ver; nothing when the key or any entry
// cannot be read.
std::optional<std::vector<RegisteredFile>> ReadRegisteredFiles(platform::registry::Store& store,
                                                               const std::string& productCode);

inline constexpr const char* kRegistryErrorText =
    "레지스트리 정보오류로 인해 자동업그레이드를 종료 합니다.";

class ApplierView {
public:
    virtual ~ApplierView() = default;
    virtual void SetProgress(int percent) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // A modal message with an OK button.
    virtual void Message(const std::string& text) = 0;
};

struct ApplierSetup {
    std::filesystem::path programFolder;  // the working folder: Upgrade, Script and Data below
    std::string productCode;
    std::string program;  // started at the end
    std::vector<RegisteredFile> registered;
    platform::registry::Store* registry = nullptr;
    std::function<std::string()> today;  // "YYYYMMDD"
    std::function<bool(const std::string& program)> startProgram;
};

// The upgrade itself, from the first status to the start of the program. The caller cleans
// up afterwards, whatever happened.
void RunApplier(const ApplierSetup& setup, ApplierView& view);

// Deletes the files of Upgrade/zipTemp, then the files of Upgrade and its sub-folders; the
// folder Upgrade stays.
void CleanUpDownloads(const std::filesystem::path& programFolder);

}  // namespace patchapply
