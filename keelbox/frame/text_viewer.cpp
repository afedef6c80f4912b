#include "keelbox/frame/text_viewer.h"

#include <system_error>

#include "keelbox/frame/file_io.h"
#include "platform/text/cp949.h"

namespace keelbox {

ViewerLoad LoadViewerLines(const std::filesystem::path& file, std::vector<std::string>* lines) {
    constexpr std::size_t kMaxLine = 2048;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return ViewerLoad::Missing;
    File in = OpenFile(file, "rb");
    if (!in) return ViewerLoad::Unreadable;
    while (auto line = ReadLine(in.get(), kMaxLine)) {
        while (!line->empty() && (line->back() == '\n' || line->back() == '\r'))
            line->pop_back();
        for (char& c : *line)
            if (c == '\t') c = ' ';
        lines->push_back(platform::text::FromCp949(*line));
    }
    return ViewerLoad::Loaded;
}

}  // namespace keelbox
