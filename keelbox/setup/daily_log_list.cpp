/*
 * Finds the daily logs of a result folder and carries out the list window's delete and view
 * buttons on the names chosen. While listing, it deletes each .log file whose name starts below a
 * cut-off one year back. ListDailyLogs derives that cut-off through LogCutoffDate and filters
 * names with IsLogName and OlderThan. DeleteDailyLogs and LogToView answer an empty choice with a
 * message box instead of acting.
 */
#include "keelbox/setup/daily_log_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "keelbox/frame/text_viewer.h"
#include "platform/fs/fs.h"

namespace keelbox {
namespace {

// Lowercases byte by byte; the cast to unsigned char keeps UTF-8 bytes above 127 from reaching
// std::tolower as negative values, which would be undefined.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only the last four characters are compared, so "A.LOG" and a bare ".log" both qualify.
bool IsLogName(std::string_view name) {
    constexpr std::string_view kSuffix = ".log";
    return name.size() >= kSuffix.size() &&
           Lower(name.substr(name.size() - kSuffix.size())) == kSuffix;
}

// The first eight characters of the name against the cut-off, as a byte comparison without
// regard to case (a shorter name compares as its end).
bool OlderThan(std::string_view name, const std::string& cutoff) {
    // Digits sort below letters, so a name such as "abc.log" stays listed, while one whose leading
    // digits are smaller than the cut-off's is deleted.
    return Lower(name.substr(0, cutoff.size())) < Lower(cutoff);
}

}  // namespace

std::string LogCutoffDate(const platform::clock::LocalDateTime& today) {
    char text[32];
    // The year is the current one minus one; month 3, day 5 ends the text in "0305".
    std::snprintf(text, sizeof text, "%4d%02d%02d", today.year - 1, today.month, today.day);
    return text;
}

std::vector<std::string> ListDailyLogs(const std::filesystem::path& resultDir,
                                       const platform::clock::LocalDateTime& today) {
    const std::string cutoff = LogCutoffDate(today);
    std::vector<std::string> logs;
    // An empty folder would stand for the working folder, whose logs are not ours to delete.
    if (resultDir.empty()) return logs;
    for (const std::string& name : platform::fs::ListRegularFiles(resultDir)) {
        if (!IsLogName(name)) continue;
        if (OlderThan(name, cutoff)) {
            // A failed removal is ignored, and the file is still left out of the list.
            std::error_code ec;
            std::filesystem::remove(resultDir / name, ec);
            continue;
        }
        logs.push_back(name);
    }
    return logs;
}

bool DeleteDailyLogs(const std::filesystem::path& resultDir, const std::vector<std::string>& chosen,
                     View& view) {
    if (chosen.empty()) {
        view.ShowMessageBox(std::string(kNoLogToDelete), MessageIcon::Information);
        return false;
    }
    // Choices beyond the cap are skipped silently, yet the call still answers true.
    const std::size_t count = std::min(chosen.size(), kMaxLogDeletions);
    for (std::size_t i = 0; i < count; ++i) {
        if (!platform::fs::IsPlainFileName(chosen[i])) continue;
        std::error_code ec;
        if (std::filesystem::is_regular_file(resultDir / chosen[i], ec))
            std::filesystem::remove(resultDir / chosen[i], ec);
    }
    return true;
}

std::optional<std::filesystem::path> LogToView(const std::filesystem::path& resultDir,
                                               const std::vector<std::string>& chosen, View& view) {
    if (chosen.empty()) {
        view.ShowMessageBox(std::string(kNoLogToView), MessageIcon::Information);
        return std::nullopt;
    }
    return ViewerFile(ViewerMode::Log, resultDir, chosen.front());
}

}  // namespace keelbox
