#pragma once
// The file-name rules of ZipUnzip and the call itself, apart from the C export.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace keelbox::crunch {

inline constexpr int kCompress = 1;
inline constexpr int kDecompress = -1;
inline constexpr int kFailed = -1;
inline constexpr int kDone = 1;

// The name of the compressed file: the name with its final character replaced by 'Z' ('z'
// when that character is a lower-case letter), "SEND.TMP" giving "SEND.TMZ". Nothing when the
// file part of the name has no extension, or its final character is already 'Z' or 'z', or is
// not a 7-bit character (so no Korean character is cut in half).
std::optional<std::string> CompressedName(std::string_view name);

// The name of the decompressed file: the name without its ".gz" suffix (any case). Nothing
// when the suffix is missing or no file name is left before it.
std::optional<std::string> DecompressedName(std::string_view name);

// The file path for a CP949 name as the callers pass it; nothing when the bytes are not clean
// CP949 text or hold a control character.
std::optional<std::filesystem::path> PathFromCp949(std::string_view name);

// ZipUnzip without the export: kDone on success, kFailed on any failure.
int RunZipUnzip(int mode, const char* fileName);

}  // namespace keelbox::crunch
