#pragma once
// The lines the library's text viewer shows (error list, a daily log, the notice file): each
// line of at most 2 048 bytes, tabs turned into blanks and the line end removed, decoded from
// CP949.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace keelbox {

inline constexpr std::string_view kViewerMissing = "내역이 없습니다.";
inline constexpr std::string_view kViewerUnreadable = "내역 파일을 열수 없습니다.";
inline constexpr std::string_view kErrorListHeading = "오류 내역은 다음과 같습니다. !!";

enum class ViewerLoad { Loaded, Missing, Unreadable };

ViewerLoad LoadViewerLines(const std::filesystem::path& file, std::vector<std::string>* lines);

}  // namespace keelbox
