/*
 * Byte-level helpers over stdio handles held by File, which closes them on destruction. They open
 * files by path, read lines or whole remainders, copy in blocks, tell and seek with 64-bit
 * positions, remove and rename quietly, and convert path text to and from CP949.
 */
#include "keelbox/frame/file_io.h"

#include <array>
#include <system_error>

#include "platform/text/cp949.h"

namespace keelbox {
namespace {

#if defined(_WIN32)
// The 64-bit tell and seek keep positions correct past the range of a 32-bit long.
long long Tell(std::FILE* f) {
    return _ftelli64(f);
}
int Seek(std::FILE* f, long long pos, int whence) {
    return _fseeki64(f, pos, whence);
}
#else
long long Tell(std::FILE* f) {
    return ftello(f);
}
int Seek(std::FILE* f, long long pos, int whence) {
    return fseeko(f, pos, whence);
}
#endif

}  // namespace

File OpenFile(const std::filesystem::path& path, const char* mode) {
#if defined(_WIN32)
    // Modes are ASCII, so widening each char gives the wide mode that _wfopen needs beside the
    // wide path.
    std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return File(_wfopen(path.c_str(), wide_mode.c_str()));
#else
    return File(std::fopen(path.c_str(), mode));
#endif
}

std::optional<std::string> ReadLine(std::FILE* in, std::size_t max_bytes) {
    std::string line;
    while (line.size() < max_bytes) {
        int c = std::fgetc(in);
        if (c == EOF) break;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    // Nothing read means the end of the file, and it is also the result when max_bytes is 0.
    if (line.empty()) return std::nullopt;
    return line;
}

std::optional<std::string> ReadRest(std::FILE* in) {
    std::string bytes;
    std::array<char, 65536> block;
    for (;;) {
        std::size_t got = std::fread(block.data(), 1, block.size(), in);
        bytes.append(block.data(), got);
        // A short read ends the loop. ferror then tells a read error from the end, and on an error
        // the bytes read so far are dropped.
        if (got < block.size()) break;
    }
    if (std::ferror(in)) return std::nullopt;
    return bytes;
}

std::string_view LineAt(std::string_view bytes, std::size_t offset, std::size_t max_bytes) {
    if (offset >= bytes.size()) return {};
    std::string_view rest = bytes.substr(offset, max_bytes);
    std::size_t end = rest.find('\n');
    // For "ab\ncd", offset 0 gives "ab\n" and offset 3 gives "cd" with no line feed. With
    // max_bytes 2, offset 0 gives "ab".
    return end == std::string_view::npos ? rest : rest.substr(0, end + 1);
}

bool CopyBytes(std::FILE* in, std::FILE* out, std::uint64_t count) {
    std::array<char, kCopyBlock> block;
    while (count > 0) {
        std::size_t want = count < block.size() ? static_cast<std::size_t>(count) : block.size();
        std::size_t got = std::fread(block.data(), 1, want, in);
        // A read of zero before count is used up means in has ended or failed.
        if (got == 0) return false;
        if (std::fwrite(block.data(), 1, got, out) != got) return false;
        count -= got;
    }
    return true;
}

bool CopyRest(std::FILE* in, std::FILE* out) {
    std::array<char, kCopyBlock> block;
    for (;;) {
        std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) return false;
        // A file of exactly one block ends on the next read, which returns 0 bytes.
        if (got < block.size()) return std::ferror(in) == 0;
    }
}

bool AppendFile(const std::filesystem::path& path, std::FILE* out) {
    File in = OpenFile(path, "rb");
    return in && CopyRest(in.get(), out);
}

bool WriteAll(std::FILE* out, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

std::optional<std::uint64_t> PositionOf(std::FILE* f) {
    long long pos = Tell(f);
    if (pos < 0) return std::nullopt;
    return static_cast<std::uint64_t>(pos);
}

std::optional<std::uint64_t> SizeOf(std::FILE* f) {
    auto here = PositionOf(f);
    if (!here || Seek(f, 0, SEEK_END) != 0) return std::nullopt;
    auto size = PositionOf(f);
    // If the old position cannot be restored, the size is withheld, since the caller's position
    // would be lost.
    if (!SeekTo(f, *here)) return std::nullopt;
    return size;
}

bool SeekTo(std::FILE* f, std::uint64_t position) {
    return Seek(f, static_cast<long long>(position), SEEK_SET) == 0;
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

std::filesystem::path PathFromCp949(std::string_view cp949) {
    std::string utf8 = platform::text::FromCp949(cp949);
    // Going through u8string builds the path from UTF-8 whatever the platform's narrow encoding
    // is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string NameToCp949(const std::filesystem::path& path) {
    std::u8string name = path.filename().u8string();
    return platform::text::ToCp949(std::string(name.begin(), name.end()));
}

}  // namespace keelbox
