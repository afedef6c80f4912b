#pragma once
// The daily log: YYYYMMDD.log in the result folder, opened when an operation starts and kept
// until the transfer window closes. Text arrives as UTF-8 and is written as CP949 bytes.

#include <filesystem>
#include <string_view>

#include "keelbox/frame/file_io.h"
#include "platform/clock/clock.h"

namespace keelbox {

class DailyLog {
public:
    static constexpr std::string_view kOpenFailed = "로그를 남길 파일을 open할수 없습니다.";

    // The log file of a day: "YYYYMMDD.log" in the result folder, or a file of that name in
    // another letter case when one exists.
    static std::filesystem::path FileFor(const std::filesystem::path& resultDir,
                                         const platform::clock::LocalDateTime& day);

    // Opens (creating when needed) the day's file at its end and writes the start line.
    // False when it can be neither opened nor created.
    [[nodiscard]] bool Open(const std::filesystem::path& resultDir,
                            const platform::clock::Clock& clock);
    bool IsOpen() const { return file_ != nullptr; }

    // Appends text as it is (no line end added).
    void Write(std::string_view utf8);

    // Writes the end line and closes; nothing when not open.
    void Close(const platform::clock::Clock& clock);

    ~DailyLog();

private:
    File file_;
};

}  // namespace keelbox
