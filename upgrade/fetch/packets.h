#pragma once
// The packets of the upgrade conversation, packed and unpacked by pure functions. A packet is
// STX, its length as ten decimal digits (the bytes after the length field, ETX included),
// then a type byte and its text, then ETX. All text is CP949 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace patchline {

inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';
inline constexpr std::size_t kLengthDigits = 10;
inline constexpr std::size_t kUserIdWidth = 10;

// Limits of the file packet header fields.
inline constexpr std::size_t kMaxNameLength = 30;
inline constexpr std::size_t kMaxSizeText = 30;
inline constexpr std::size_t kMaxVersionLength = 13;
// "<" name ":" size ":" version ">" at the longest.
inline constexpr std::size_t kMaxHeaderLength =
    kMaxNameLength + kMaxSizeText + kMaxVersionLength + 4;

// One entry of the installed-file list (UTF-8, as the registry keeps it; the name
// upper-cased).
struct InstalledFile {
    std::string name;
    std::string folder;
    std::string version;
};

// "<" name ":" version ">" for every entry, or "<:>" when there is none; CP949.
std::string FormatInstalledList(const std::vector<InstalledFile>& entries);

// The user ID right-aligned in ten blank-padded bytes; a longer ID is cut to ten.
std::string UserIdField(std::string_view userId);

// STX, length, "S", user ID field, product code, installed-file list, ETX.
std::string PackLoginRequest(std::string_view userId, std::string_view productCode,
                             std::string_view installedList);

// STX, "0000000002", the code, ETX: "R" asks for the files, "Y" and "N" acknowledge one.
std::string PackShortPacket(char code);

// STX, "N", ETX: the client gives up the conversation.
std::string PackAbort();

// A server packet with its length field: STX, length, type, text, ETX.
std::string PackPacket(char type, std::string_view text);

// The length field's value; nothing when the ten bytes are not all digits.
std::optional<std::uint64_t> UnpackLength(std::string_view digits);

// "<name:size:version>" of a file packet. Fields beyond their limits, an unreadable size or a
// missing part give nothing, as do empty fields.
struct FileHeader {
    std::string name;  // CP949
    std::uint64_t size = 0;
    std::string version;
};
std::optional<FileHeader> ParseFileHeader(std::string_view header);
std::string PackFileHeader(std::string_view name, std::uint64_t size, std::string_view version);

// The words for a socket error number (the numbering of the first platform's socket layer);
// "ErrorCode : n" for numbers without words.
std::string SocketErrorText(int code);

}  // namespace patchline
