#pragma once
// The send folder and the OUT folder beside it, and the working files of the preparation.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace keelbox::envelope {

inline constexpr std::string_view kHeadWorkFile = "EDIHEAD.TMP";
inline constexpr std::string_view kCheckWorkFile = "EDIFILE.TMP";
inline constexpr std::string_view kBodyWorkFile = "BODY.TMP";
inline constexpr std::string_view kMergedFile = "SENDFILE.TMP";
inline constexpr std::string_view kCompressedWorkFile = "SENDFILE.TAR";
inline constexpr std::string_view kDocumentWorkFile = "SEND.TMP";
inline constexpr std::string_view kDocumentZipFile = "SEND.TMZ";
inline constexpr std::string_view kOutFolder = "OUT";

// The OUT folder: the parent of the send folder plus "OUT"; when the send folder's text has
// no separator after its first character, the send folder plus "OUT". Separators at the end
// of the text do not count, so "a/send/" and "a/send" give the same folder.
std::filesystem::path OutFolderFor(std::string_view sendDir);

// The send files: the regular files of the send folder in name order. The working files the
// preparation makes in that folder are never send files, so a leftover of a broken run is not
// sent and a send file is never overwritten by a working file.
std::vector<std::filesystem::path> ListSendFiles(const std::filesystem::path& sendDir);

}  // namespace keelbox::envelope
