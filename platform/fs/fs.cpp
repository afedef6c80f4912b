/*
 * Implements the shared file-system helpers. It checks names and finds files case-insensitively on
 * top of a sorted listing. It copies or appends files block by block through stdio and describes
 * failures in an optional text. It also empties folders.
 */
#include "platform/fs/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/text/ascii.h"

namespace platform::fs {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kMaxNameBytes = 255;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads errno when it is called, so it must run right after the failing call. For the same reason,
// CopyFileInBlocks sets ENOENT itself before calling it.
void SetError(std::string* error, const std::string& what, const std::filesystem::path& path) {
    if (error) *error = what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    if (name == "." || name == "..") return false;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7F are refused, but bytes from 0x80 up pass, so UTF-8 names are
        // allowed.
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name) {
    if (!IsPlainFileName(name)) return std::nullopt;
    std::error_code ec;
    std::filesystem::path exact = folder / std::string(name);
    // An exact regular-file match returns without listing the folder; if the check fails, the
    // listing decides.
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    std::optional<std::filesystem::path> found;
    for (const std::string& candidate : ListRegularFiles(folder)) {
        if (text::EqualsNoCase(candidate, name)) {
            found = folder / candidate;
            break;  // listing order keeps the choice stable when several match
        }
    }
    return found;
}

std::vector<std::string> ListRegularFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // A listing error ends the loop quietly with the names found so far, and entries whose type
    // cannot be read are skipped.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool AppendFileInBlocks(const std::filesystem::path& from, std::FILE* to, std::string* error) {
    File in(std::fopen(from.c_str(), "rb"));
    if (!in) {
        SetError(error, "cannot open", from);
        return false;
    }
    std::vector<char> block(kBlockSize);
    for (;;) {
        std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, to) != got) {
            if (error) *error = std::string("cannot write: ") + std::strerror(errno);
            return false;
        }
        // A short read means end of file or an error, and ferror tells them apart. For example, a
        // 100 KiB file is copied as one 64 KiB block and then a 36 KiB one.
        if (got < block.size()) break;
    }
    if (std::ferror(in.get())) {
        SetError(error, "cannot read", from);
        return false;
    }
    return true;
}

bool CopyFileInBlocks(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::string* error) {
    if (!std::filesystem::is_regular_file(from)) {
        errno = ENOENT;
        SetError(error, "cannot open", from);
        return false;
    }
    File out(std::fopen(to.c_str(), "wb"));
    if (!out) {
        SetError(error, "cannot create", to);
        return false;
    }
    if (!AppendFileInBlocks(from, out.get(), error)) return false;
    // release hands the stream to fclose, so its result, which can report a delayed write error,
    // is checked and the closer never closes it twice.
    if (std::fclose(out.release()) != 0) {
        SetError(error, "cannot finish", to);
        return false;
    }
    return true;
}

void EmptyFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    // Entries are collected before any removal so the directory does not change while it is
    // iterated; removal errors are ignored.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        entries.push_back(entry.path());
    for (const std::filesystem::path& entry : entries)
        std::filesystem::remove_all(entry, ec);
}

}  // namespace platform::fs
