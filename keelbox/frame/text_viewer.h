#pragma once
// The library's text viewer without its window: which file each use shows, its caption and
// heading, and the lines (each of at most 2 048 bytes, tabs turned into blanks and the line end
// removed, decoded from CP949).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/frame/view.h"

namespace keelbox {

inline constexpr std::string_view kViewerMissing = "내역이 없습니다.";
inline constexpr std::string_view kViewerUnreadable = "내역 파일을 열수 없습니다.";
inline constexpr std::string_view kErrorListHeading = "오류 내역은 다음과 같습니다. !!";
inline constexpr std::string_view kLogViewerCaption = "처리내역";
inline constexpr std::string_view kLogViewerHeading = "처리 내역은 다음과 같습니다. !!";
inline constexpr std::string_view kNoticeCaption = "공지사항";
inline constexpr std::string_view kNoticeHeading = "공지사항은 다음과 같습니다. !!";

enum class ViewerLoad { Loaded, Missing, Unreadable };

ViewerLoad LoadViewerLines(const std::filesystem::path& file, std::vector<std::string>* lines);

// The viewer's three uses, each over its file of the result folder: the error list
// ("error.Log"), one daily log chosen from the log list, and the notice ("notice.inf").
enum class ViewerMode { ErrorList, Log, Notice };

struct ViewerPage {
    ViewerMode mode = ViewerMode::Notice;
    std::string caption;  // empty for the error list
    std::string heading;
    std::vector<std::string> lines;
};

// The file a mode shows in the result folder, found without regard to case (the library
// writes some of its files under one case and opens them under another). For a log, the name
// must be a plain file name. Nothing for a bad name or an empty folder.
std::optional<std::filesystem::path> ViewerFile(ViewerMode mode,
                                                const std::filesystem::path& resultDir,
                                                std::string_view logName = {});

// The page of a mode over a file. A missing or unreadable file is told through the view and
// leaves the page empty; the viewer still opens.
ViewerPage LoadViewerPage(ViewerMode mode, const std::filesystem::path& file, View& view);

}  // namespace keelbox
