/*
 * Writes each line with a local-time stamp to the log file, or to stderr when no file is set or it
 * cannot be opened.
 */
#include "tools/edihost/log.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace edihost {

Logger::Logger(std::filesystem::path file) : file_(std::move(file)) {}

void Logger::Line(std::string_view text) const {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = std::string(stamp) + " " + std::string(text) + "\n";
    // The file is opened, flushed and closed on every call, so no handle stays open between lines.
    std::FILE* out = file_.empty() ? stderr : std::fopen(file_.c_str(), "ab");
    if (!out) out = stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
    if (out != stderr) std::fclose(out);
}

}  // namespace edihost
