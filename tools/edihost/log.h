#pragma once
// One line per exchange, with a timestamp, to the log file (appended and flushed at once, so
// it can be watched while the host runs) or to stderr.

#include <filesystem>
#include <string_view>

namespace edihost {

class Logger {
public:
    explicit Logger(std::filesystem::path file = {});
    void Line(std::string_view text) const;

private:
    std::filesystem::path file_;
};

}  // namespace edihost
