/*
 * Reads a viewer's file into decoded lines and builds the page the viewer window shows. ViewerFile
 * chooses the file name from the mode and looks it up in the result folder without regard to case.
 * LoadViewerPage fills in the mode's caption and heading, then loads the lines through
 * LoadViewerLines. A missing or unreadable file is reported to the user through the View, but the
 * page is still returned.
 */
#include "keelbox/frame/text_viewer.h"

#include <system_error>

#include "keelbox/frame/file_io.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace keelbox {

ViewerLoad LoadViewerLines(const std::filesystem::path& file, std::vector<std::string>* lines) {
    // The cap is handed to ReadLine for each line read.
    constexpr std::size_t kMaxLine = 2048;
    std::error_code ec;
    // With an error code, exists gives false on a failed check instead of throwing, so an
    // unreachable path counts as Missing.
    if (!std::filesystem::exists(file, ec)) return ViewerLoad::Missing;
    // A folder of that name opens on some platforms but has no lines to give.
    if (!std::filesystem::is_regular_file(file, ec)) return ViewerLoad::Unreadable;
    // Binary mode keeps any '\r', which the loop below strips together with '\n'.
    File in = OpenFile(file, "rb");
    if (!in) return ViewerLoad::Unreadable;
    while (auto line = ReadLine(in.get(), kMaxLine)) {
        // Strips any run of trailing CR and LF, so both CRLF and LF files give the same lines.
        while (!line->empty() && (line->back() == '\n' || line->back() == '\r'))
            line->pop_back();
        for (char& c : *line)
            if (c == '\t') c = ' ';
        // Tabs are replaced before decoding, since a tab is a single byte in CP949.
        lines->push_back(platform::text::FromCp949(*line));
    }
    // An empty file is still Loaded, with no lines.
    return ViewerLoad::Loaded;
}

std::optional<std::filesystem::path> ViewerFile(ViewerMode mode,
                                                const std::filesystem::path& resultDir,
                                                std::string_view logName) {
    // logName is used only by the Log mode; the other two modes have fixed names.
    std::string_view name = mode == ViewerMode::ErrorList ? "error.Log"
                            : mode == ViewerMode::Notice  ? "notice.inf"
                                                          : logName;
    // Without a result folder the name would be looked for in the working folder.
    if (resultDir.empty() || !platform::fs::IsPlainFileName(name)) return std::nullopt;
    // A case-insensitive match wins. Otherwise the plain joined path is returned, and
    // LoadViewerLines will then report it as Missing.
    if (auto found = platform::fs::FindFileNoCase(resultDir, name)) return *found;
    return resultDir / std::string(name);
}

ViewerPage LoadViewerPage(ViewerMode mode, const std::filesystem::path& file, View& view) {
    ViewerPage page;
    page.mode = mode;
    switch (mode) {
        case ViewerMode::ErrorList:
            page.heading = kErrorListHeading;
            break;
        case ViewerMode::Log:
            page.caption = kLogViewerCaption;
            page.heading = kLogViewerHeading;
            break;
        case ViewerMode::Notice:
            page.caption = kNoticeCaption;
            page.heading = kNoticeHeading;
            break;
    }
    // Lines are appended straight into the page. On Missing the page keeps its caption and
    // heading, and only the message box differs from a load.
    switch (LoadViewerLines(file, &page.lines)) {
        case ViewerLoad::Loaded:
            break;
        case ViewerLoad::Missing:
            view.ShowMessageBox(std::string(kViewerMissing), MessageIcon::Information);
            break;
        case ViewerLoad::Unreadable:
            page.lines.clear();
            view.ShowMessageBox(std::string(kViewerUnreadable), MessageIcon::Stop);
            break;
    }
    return page;
}

}  // namespace keelbox
