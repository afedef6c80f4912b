#pragma once
// The daily-log list (LogDisplay) without its window: the logs of the result folder, with
// those older than a year deleted on the way, and what "삭제" and "내역보기" do with the
// chosen ones.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/frame/view.h"
#include "platform/clock/clock.h"

namespace keelbox {

inline constexpr std::string_view kLogListCaption = "처리내역 목록";
inline constexpr std::string_view kLogListText = "조회할 내역을 선택 하십시요!!";
inline constexpr std::string_view kNoLogToDelete = "삭제할 내역을 선택하십시요!!";
inline constexpr std::string_view kNoLogToView = "조회할 내역을 선택하십시요!!";
// At most this many chosen logs go in one "삭제".
inline constexpr std::size_t kMaxLogDeletions = 500;

// The date a year before today ("%4d%02d%02d"): logs named below it are deleted.
std::string LogCutoffDate(const platform::clock::LocalDateTime& today);

// The regular files of the folder whose names end in ".log" (any case), ordered by name; names
// are the file system's own (UTF-8 here). A file
// whose name's first eight characters compare below the cut-off without regard to case is
// deleted instead of listed.
std::vector<std::string> ListDailyLogs(const std::filesystem::path& resultDir,
                                       const platform::clock::LocalDateTime& today);

// "삭제": with nothing chosen, says so and answers false; otherwise deletes the chosen logs
// (plain file names of the folder only, at most kMaxLogDeletions) and answers true.
bool DeleteDailyLogs(const std::filesystem::path& resultDir, const std::vector<std::string>& chosen,
                     View& view);

// "내역보기": the file of the first chosen log, or nothing (with the message) when none is
// chosen.
std::optional<std::filesystem::path> LogToView(const std::filesystem::path& resultDir,
                                               const std::vector<std::string>& chosen, View& view);

}  // namespace keelbox
