/*
 * Keeps one day's log file open for appending. Open finds or creates the file named by the clock's
 * date, writes a start line and holds the handle. Each Write converts UTF-8 to CP949 and flushes.
 * Close writes an end line and releases the handle.
 */
#include "keelbox/frame/daily_log.h"

#include <cstdio>

#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

std::string TimeLine(const char* format, const platform::clock::LocalDateTime& t) {
    char line[96];
    // Only hour, minute and second go in; snprintf cuts a line longer than 95 bytes.
    std::snprintf(line, sizeof line, format, t.hour, t.minute, t.second);
    return line;
}

}  // namespace

std::filesystem::path DailyLog::FileFor(const std::filesystem::path& resultDir,
                                        const platform::clock::LocalDateTime& day) {
    char name[32];
    // Month and day are zero-padded, so month 3 and day 7 become "03" and "07" after the year.
    std::snprintf(name, sizeof name, "%d%02d%02d.log", day.year, day.month, day.day);
    if (auto existing = platform::fs::FindFileNoCase(resultDir, name)) return *existing;
    return resultDir / name;
}

bool DailyLog::Open(const std::filesystem::path& resultDir, const platform::clock::Clock& clock) {
    // A file left open by an earlier Open is closed here without its end line.
    file_.reset();
    const platform::clock::LocalDateTime now = clock.Now();
    const std::filesystem::path path = FileFor(resultDir, now);
    file_ = OpenFile(path, "ab");
    if (!file_) return false;
    Write(TimeLine("\n[========== LOG 수행시작 %02d:%02d:%02d ==========]\n", now));
    return true;
}

void DailyLog::Write(std::string_view utf8) {
    if (!file_) return;
    std::string bytes = platform::text::ToCp949(utf8);
    std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
    // Flushing after every write keeps the file current even if Close is never reached.
    std::fflush(file_.get());
}

void DailyLog::Close(const platform::clock::Clock& clock) {
    if (!file_) return;
    Write(TimeLine("[========== LOG 수행종료 %02d:%02d:%02d ==========]\n", clock.Now()));
    file_.reset();
}

DailyLog::~DailyLog() = default;

}  // namespace keelbox
