#pragma once
// File-system helpers the programs share: names from outside, lookups that ignore case (the
// programs' files were named on a platform whose names have no case), stable listings and
// block copies that never hold a whole file in memory.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// True when the name can stand for a file inside a folder and nothing else: not empty, no
// path separator ('/' or '\\') or drive colon, not "." or "..", no control character, and
// at most 255 bytes.
bool IsPlainFileName(std::string_view name);

// The entry of the folder whose name equals the given name without regard to ASCII case; an
// exact match wins over others. Only regular files count.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

// Names of the regular files of a folder, ordered by name (byte order). Empty when the folder
// is missing.
std::vector<std::string> ListRegularFiles(const std::filesystem::path& folder);

// Removes every entry of the folder and keeps the folder. Links are removed, never followed,
// so nothing outside the folder is touched. A missing folder is left missing.
void EmptyFolder(const std::filesystem::path& folder);

// Copies in blocks of 64 KiB, replacing the target. On failure says why and returns false.
[[nodiscard]] bool CopyFileInBlocks(const std::filesystem::path& from,
                                    const std::filesystem::path& to, std::string* error = nullptr);

// Appends the whole source file to the end of the open target, in blocks.
[[nodiscard]] bool AppendFileInBlocks(const std::filesystem::path& from, std::FILE* to,
                                      std::string* error = nullptr);

}  // namespace platform::fs
