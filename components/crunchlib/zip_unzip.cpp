/*
 * Turns a caller's CP949 file name into a source path and the name of the compressed or
 * decompressed output, then hands both to the gzip routines. RunZipUnzip first checks the raw
 * bytes with PathFromCp949 and converts the name to UTF-8 once. It then derives the target with
 * CompressedName or DecompressedName and calls CompressFile or DecompressFile. Any refusal along
 * the way gives kFailed.
 */
#include "components/crunchlib/zip_unzip.h"

#include <algorithm>

#include "components/crunchlib/gzip_file.h"
#include "platform/text/cp949.h"

namespace keelbox::crunch {
namespace {

#if defined(_WIN32)
// On Windows a backslash also ends a directory part, so the file part starts after either
// separator.
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

std::string_view FilePart(std::string_view name) {
    const auto slash = name.find_last_of(kSeparators);
    // With no separator the whole name is the file part, e.g. "SEND.TMP" for both "dir/SEND.TMP"
    // and "SEND.TMP".
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::filesystem::path Utf8Path(std::string_view utf8) {
    // Building the path from char8_t makes it read the bytes as UTF-8 rather than in the native
    // narrow encoding.
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace

std::optional<std::string> CompressedName(std::string_view name) {
    const std::string_view file = FilePart(name);
    const auto dot = file.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == file.size()) return std::nullopt;
    const char last = file.back();
    // A byte of 0x80 or above is the tail of a multibyte UTF-8 character. A final 'z' or 'Z' would
    // give back the source's own name.
    if (static_cast<unsigned char>(last) >= 0x80 || Lower(last) == 'z') return std::nullopt;
    std::string out(name);
    // The full name and its file part share their last character, so replacing it in the full name
    // is enough: "a/send.tmp" gives "a/send.tmz", and "X.DA1" gives "X.DAZ".
    out.back() = last >= 'a' && last <= 'z' ? 'z' : 'Z';
    return out;
}

std::optional<std::string> DecompressedName(std::string_view name) {
    constexpr std::string_view kSuffix = ".gz";
    if (name.size() < kSuffix.size()) return std::nullopt;
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    // Only the name side is lowered because kSuffix is already lower case, so "A.GZ" matches.
    if (!std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                    [](char a, char b) { return Lower(a) == b; }))
        return std::nullopt;
    const std::string_view stem = name.substr(0, name.size() - kSuffix.size());
    const std::string_view file = FilePart(stem);
    // "dir/.gz" leaves an empty file part and "..gz" leaves ".", neither of which names a file to
    // write.
    if (file.empty() || file == "." || file == "..") return std::nullopt;
    return std::string(stem);
}

std::optional<std::filesystem::path> PathFromCp949(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return std::nullopt;
    const std::string utf8 = platform::text::FromCp949(name);
    // Bytes that do not come back unchanged from the round trip through UTF-8 are refused, so the
    // path names exactly the bytes the caller passed.
    if (platform::text::ToCp949(utf8) != name) return std::nullopt;
    return Utf8Path(utf8);
}

int RunZipUnzip(int mode, const char* fileName) {
    if (fileName == nullptr) return kFailed;
    const std::string_view cp949(fileName);
    const auto source = PathFromCp949(cp949);
    if (!source) return kFailed;
    // The rules work on the UTF-8 form so that a Korean character is never taken for a letter.
    const std::string utf8 = platform::text::FromCp949(cp949);
    if (mode == kCompress) {
        const auto target = CompressedName(utf8);
        return target && CompressFile(*source, Utf8Path(*target)) ? kDone : kFailed;
    }
    if (mode == kDecompress) {
        const auto target = DecompressedName(utf8);
        return target && DecompressFile(*source, Utf8Path(*target)) ? kDone : kFailed;
    }
    // A mode other than kCompress or kDecompress is refused.
    return kFailed;
}

}  // namespace keelbox::crunch
