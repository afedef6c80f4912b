#pragma once
// The program archive: a zip file of stored or deflated entries, each a plain file name.
// An archive is checked whole before anything of it is written, so a refused archive leaves
// nothing behind.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace patchapply {

// Limits that keep a hostile archive from filling the disk or the memory.
inline constexpr std::size_t kMaxEntries = 10000;
inline constexpr std::uint64_t kMaxUnpackedBytes = 1ull << 30;
inline constexpr std::size_t kReadBlock = 16384;

struct ArchiveCheck {
    bool ok = false;
    std::string error;               // UTF-8, for the message box
    std::vector<std::string> names;  // entry names (UTF-8) when ok
};

// Opens the archive and reads every entry's name: each must be a plain file name (no
// folder part, no "..", no absolute or drive path) and appear once.
ArchiveCheck CheckArchive(const std::filesystem::path& archive);

// Unpacks every entry into the folder, giving each file the entry's modification time and
// permission bits. False with *error set when the archive cannot be read, fails its check,
// or a file cannot be written; files written before the failure stay in the folder.
[[nodiscard]] bool UnpackArchive(const std::filesystem::path& archive,
                                 const std::filesystem::path& folder, std::string* error);

}  // namespace patchapply
