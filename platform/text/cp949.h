#pragma once
// The Korean code page at every byte boundary: files, registry text, the wire and the char*
// arguments of the C exports are CP949; inside the process text is UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::text {

// UTF-8 to CP949. A character the code page lacks becomes '?'; invalid UTF-8 bytes likewise.
std::string ToCp949(std::string_view utf8);

// CP949 to UTF-8. Never fails: a two-byte character cut at the end of the input is dropped,
// and a byte that starts no valid character becomes U+FFFD.
std::string FromCp949(std::string_view cp949);

// How many CP949 bytes the UTF-8 text takes (a Korean syllable takes two).
std::size_t ByteWidth(std::string_view utf8);

// The longest prefix of CP949 bytes no longer than max_bytes that does not end inside a
// two-byte character.
std::string_view CutAtCharBoundary(std::string_view cp949, std::size_t max_bytes);

// True when the bytes are plain 7-bit text.
bool IsAscii(std::string_view bytes);

// ToCp949 for many texts that repeat (the place names of a batch): each is converted once.
// The result stays valid until the next call.
class Cp949Memo {
public:
    const std::string& ToCp949(std::string_view utf8);

private:
    std::string key_, ascii_;
    std::unordered_map<std::string, std::string> converted_;
};

}  // namespace platform::text
