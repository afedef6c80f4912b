/*
 * Reads the version text embedded in a program file by walking the ELF section header table in the
 * file's bytes. ReadFileVersion maps the file and passes its bytes to FindVersionResource. That
 * function checks the ELF identification, picks the 32- or 64-bit field layout, looks up each
 * section's name in the section-name table and hands the matching section to Parse. Every read
 * goes through Bytes, which returns nothing rather than reading past the end, so a damaged file
 * gives no version.
 */
#include "platform/process/file_version.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace platform::process {
namespace {

// A program file larger than this is not a file of ours; it is not read.
constexpr std::uintmax_t kMaxFileBytes = 512ull * 1024 * 1024;

// Little-endian reads that report a read past the end instead of making one.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        // Never forms offset + size, which could wrap: offset 10 with size 2^64-1 on a 100-byte
        // view fails the second test instead of wrapping to a small sum.
        return offset <= data_.size() && size <= data_.size() - offset;
    }
    std::optional<std::uint64_t> Read(std::uint64_t offset, int width) const {
        if (!Has(offset, static_cast<std::uint64_t>(width))) return std::nullopt;
        std::uint64_t value = 0;
        // Little-endian: the last byte is shifted in first, so the bytes 34 12 read with width 2
        // give 0x1234.
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(data_[offset + i]);
        return value;
    }
    std::string_view Slice(std::uint64_t offset, std::uint64_t size) const {
        // Callers check Has first; substr would throw on an offset past the end.
        return data_.substr(offset, size);
    }

private:
    std::string_view data_;
};

struct Layout {
    int word;  // 4 or 8 bytes
    std::uint64_t shoffPos, shentsizePos, shnumPos, shstrndxPos;
    std::uint64_t nameOff, offsetOff, sizeOff;
};

// Byte positions of e_shoff, e_shentsize, e_shnum and e_shstrndx in the file header, and of
// sh_name, sh_offset and sh_size in a section header, as the ELF standard places them for each
// word size.
constexpr Layout kElf32{4, 0x20, 0x2E, 0x30, 0x32, 0x00, 0x10, 0x14};
constexpr Layout kElf64{8, 0x28, 0x3A, 0x3C, 0x3E, 0x00, 0x18, 0x20};

struct Section {
    std::uint64_t name, offset, size;
};

std::optional<Section> ReadSection(const Bytes& b, const Layout& l, std::uint64_t table,
                                   std::uint64_t entsize, std::uint64_t index) {
    // index and entsize both come from 16-bit fields, so this product stays far below 64-bit
    // overflow.
    const std::uint64_t at = table + index * entsize;
    auto name = b.Read(at + l.nameOff, 4);
    auto offset = b.Read(at + l.offsetOff, l.word);
    auto size = b.Read(at + l.sizeOff, l.word);
    if (!name || !offset || !size) return std::nullopt;
    return Section{*name, *offset, *size};
}

std::optional<VersionResource> Parse(std::string_view text, std::uint64_t offset) {
    // The resource must begin with the key and its zero byte; the text then runs to the next zero
    // byte, which must lie inside the section.
    if (text.size() < kVersionKey.size() + 1 || text.substr(0, kVersionKey.size()) != kVersionKey ||
        text[kVersionKey.size()] != '\0')
        return std::nullopt;
    std::string_view rest = text.substr(kVersionKey.size() + 1);
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    VersionResource r;
    r.offset = static_cast<std::size_t>(offset);
    // size is the whole section, padding included, not just the text.
    r.size = text.size();
    r.version.assign(rest.substr(0, end));
    // A control character in the text rejects the whole resource.
    for (char c : r.version)
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    return r;
}

}  // namespace

std::optional<VersionResource> FindVersionResource(std::string_view file) {
    const Bytes b(file);
    // 0x40 is the size of a 64-bit file header; byte 5 equal to 1 marks little-endian data, the
    // only byte order Bytes reads.
    if (!b.Has(0, 0x40) ||
        file.substr(0, 4) !=
            "\x7f"
            "ELF" ||
        file[5] != 1)
        return std::nullopt;
    // Byte 4 is the class: 1 for 32-bit files, 2 for 64-bit files.
    if (file[4] != 1 && file[4] != 2) return std::nullopt;
    const Layout& l = file[4] == 2 ? kElf64 : kElf32;
    auto table = b.Read(l.shoffPos, l.word);
    auto entsize = b.Read(l.shentsizePos, 2);
    auto count = b.Read(l.shnumPos, 2);
    auto strndx = b.Read(l.shstrndxPos, 2);
    // A zero table offset means the file has no section headers; the name-table index must be one
    // of the sections.
    if (!table || !entsize || !count || !strndx || *table == 0 || *strndx >= *count)
        return std::nullopt;
    // Each entry must be long enough to reach the end of sh_size, and the whole table must lie in
    // the file, before any entry is read.
    if (*entsize < l.sizeOff + l.word || !b.Has(*table, *count * *entsize)) return std::nullopt;
    auto names = ReadSection(b, l, *table, *entsize, *strndx);
    if (!names || !b.Has(names->offset, names->size)) return std::nullopt;
    const std::string_view nameTable = b.Slice(names->offset, names->size);
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto s = ReadSection(b, l, *table, *entsize, i);
        // An entry that cannot be read, or whose name lies outside the name table, is skipped
        // rather than ending the search.
        if (!s || s->name >= nameTable.size()) continue;
        std::string_view name = nameTable.substr(s->name);
        name = name.substr(0, name.find('\0'));
        if (name != kVersionSectionName) continue;
        // The first section with the version name decides: if its bytes run past the file, no
        // later section is tried.
        if (!b.Has(s->offset, s->size)) return std::nullopt;
        return Parse(b.Slice(s->offset, s->size), s->offset);
    }
    return std::nullopt;
}

std::optional<std::string> ReadFileVersion(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Empty files and files above kMaxFileBytes are not mapped at all.
    const bool sized = ::fstat(fd, &info) == 0 && info.st_size > 0 &&
                       static_cast<std::uintmax_t>(info.st_size) <= kMaxFileBytes;
    // Mapped, not read: only the pages of the headers, the section table, its names and the
    // resource itself are ever loaded, a few kilobytes of a file of tens of megabytes.
    void* mapped = sized ? ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                                  MAP_PRIVATE, fd, 0)
                         : MAP_FAILED;
    ::close(fd);
    // The descriptor was closed right after mapping; the mapping stays valid without it.
    if (mapped == MAP_FAILED) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(info.st_size);
    // The view lives only until munmap; the version text has already been copied into its own
    // string by Parse.
    auto found = FindVersionResource(std::string_view(static_cast<const char*>(mapped), length));
    ::munmap(mapped, length);
    if (!found) return std::nullopt;
    return found->version;
}

}  // namespace platform::process
