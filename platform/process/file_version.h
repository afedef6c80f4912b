#pragma once
// The version text a program file carries. Every deliverable is built with a small version
// resource (see wb_version_resource in cmake/Wardbank.cmake): an ELF section named
// ".wbversion" holding "FileVersion", a zero byte, the version text and zero padding to a
// fixed size, so a release can restamp a built file without relinking it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::process {

inline constexpr std::string_view kVersionSectionName = ".wbversion";
inline constexpr std::string_view kVersionKey = "FileVersion";
// Size of the whole resource: the key, its zero byte, the text and its padding.
inline constexpr std::size_t kVersionResourceSize = 64;

// Where the version resource lies inside a file's bytes.
struct VersionResource {
    std::size_t offset = 0;  // of the resource's first byte
    std::size_t size = 0;
    std::string version;
};

// Finds the resource in the bytes of an ELF file (32 or 64 bits, little-endian). Nothing when
// the bytes are no such file, hold no resource or are damaged anywhere they are read.
std::optional<VersionResource> FindVersionResource(std::string_view file);

// The FileVersion text of a program file; nothing when the file cannot be read or carries no
// version resource.
std::optional<std::string> ReadFileVersion(const std::filesystem::path& file);

}  // namespace platform::process
