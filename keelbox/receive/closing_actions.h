#pragma once
// What the transfer window does with received service documents when it closes: offer the
// notice, apply a registry update and run "UPAUTO.exe", or leave a marker for the outside
// terminal program that installs upgrade files.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "keelbox/frame/view.h"
#include "keelbox/receive/batch_split.h"
#include "platform/registry/registry.h"

namespace keelbox {

inline constexpr std::string_view kNoticeQuestion = "공지사항을 보시겠습니까?";
inline constexpr std::string_view kUpgradeReceived =
    "업그레이드 파일이 수신되었습니다.\nHarborex에서 업그레이드를 실행하십시요";
inline constexpr std::string_view kUpgradeMarker = "keelbox.up";
inline constexpr std::string_view kAutoProgram = "UPAUTO.exe";

// Runs a program file through the command interpreter and waits for it to end.
using ProgramRunner = std::function<void(const std::filesystem::path& program)>;

// The platform's way: the command interpreter of the C library, which waits for the program.
// A file that may not be executed here is handed to the interpreter as a script.
void RunThroughInterpreter(const std::filesystem::path& program);

// Where the marker file for received upgrade files goes: the library's base folder (the
// parent of "SCRIPTDIR", which the client keeps inside its program folder) when that folder
// exists, else the program folder (WARDBANK_PROGRAM_FOLDER when set, else the folder of the
// running program). The library's folders are the program's own data area; the root of the
// file system is not a place an ordinary user may write to.
std::filesystem::path UpgradeMarkerFolder(std::string_view scriptDir);

struct ClosingContext {
    View& view;
    platform::registry::Store& store;
    std::string root;  // the library's registry root
    std::filesystem::path resultDir;
    const ReceiveFlags& flags;
    // The notice window over "notice.inf"; called when the user wants to see the notice.
    std::function<void(const std::filesystem::path& noticeFile)> showNotice;
    ProgramRunner runProgram = RunThroughInterpreter;
    std::filesystem::path markerFolder;  // see UpgradeMarkerFolder
};

// Steps 3 and 4 of closing the transfer window, in order: the notice question, then the
// actions for received upgrade files.
void RunClosingActions(ClosingContext& context);

}  // namespace keelbox
