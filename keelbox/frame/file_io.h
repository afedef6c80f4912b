#pragma once
// Small file helpers of the library: every file is read and written as bytes. The parsers of
// what arrives from outside work on bytes in memory; their callers read a file once with
// ReadRest and write what the parser produced with WriteAll. Plain copies go in blocks of
// 1 024 bytes.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace keelbox {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

inline constexpr std::size_t kCopyBlock = 1024;

// Opens with an fopen mode ("rb", "wb", "ab", "r+b", ...); null on failure.
File OpenFile(const std::filesystem::path& path, const char* mode);

// Reads one line up to and including its line feed, at most max_bytes bytes (a longer line
// is returned cut, the rest stays for the next read). Nothing at the end of the file.
std::optional<std::string> ReadLine(std::FILE* in, std::size_t max_bytes);

// Everything from the current position of in to its end; nothing on a read error.
std::optional<std::string> ReadRest(std::FILE* in);

// One line of bytes from offset: up to and including its line feed, at most max_bytes bytes
// (a longer line is given cut, as ReadLine does). Empty at or past the end.
std::string_view LineAt(std::string_view bytes, std::size_t offset, std::size_t max_bytes);

// Copies exactly count bytes from the current position of in; false when in ends first or a
// write fails.
[[nodiscard]] bool CopyBytes(std::FILE* in, std::FILE* out, std::uint64_t count);

// Copies everything from the current position of in to its end.
[[nodiscard]] bool CopyRest(std::FILE* in, std::FILE* out);

// Appends the whole file at path to out.
[[nodiscard]] bool AppendFile(const std::filesystem::path& path, std::FILE* out);

// Writes all bytes; false on a short write.
[[nodiscard]] bool WriteAll(std::FILE* out, std::string_view bytes);

// The size of an open file, keeping its position; nothing when it cannot be told.
std::optional<std::uint64_t> SizeOf(std::FILE* f);

// The position of an open file.
std::optional<std::uint64_t> PositionOf(std::FILE* f);

// Moves to an absolute position.
[[nodiscard]] bool SeekTo(std::FILE* f, std::uint64_t position);

// Removes a file when it exists; the error is not of interest to callers.
void RemoveQuietly(const std::filesystem::path& path);

// Renames, replacing the target; false on failure.
[[nodiscard]] bool RenameReplacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to);

// A file-system path for CP949 text taken from the registry or a caller (folders, names).
std::filesystem::path PathFromCp949(std::string_view cp949);

// The CP949 bytes of a path's last part, as file names appear in logs and headers.
std::string NameToCp949(const std::filesystem::path& path);

}  // namespace keelbox
