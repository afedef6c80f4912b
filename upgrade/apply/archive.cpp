/*
 * Checks and unpacks the program archive with minizip. CheckArchive walks every entry's name and
 * refuses any name that is not plain or that repeats when compared case-insensitively.
 * UnpackArchive runs that check, then reopens the archive to write each entry into the folder.
 * ForEachEntry drives both walks and enforces the entry limit, and ReadEntry turns each raw name
 * into UTF-8. WriteEntry streams an entry out in blocks, while a total shared across entries
 * enforces the unpacked-size limit.
 */
#include "upgrade/apply/archive.h"

#include <unzip.h>

#include <ctime>
#include <fstream>
#include <set>
#include <system_error>

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/cp949.h"

namespace patchapply {
namespace {

// General-purpose flag bit 11 marks a name stored as UTF-8; without it the name is taken as CP949.
constexpr unsigned long kUtf8NameFlag = 1u << 11;
// The high byte of the "version made by" field names the host system, and 3 is Unix.
constexpr unsigned long kMadeOnUnix = 3;

// Closes the archive however the reading ends.
class Archive {
public:
    explicit Archive(const std::filesystem::path& path) : file_(unzOpen64(path.c_str())) {}
    ~Archive() {
        if (file_ != nullptr) unzClose(file_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    unzFile get() const { return file_; }

private:
    unzFile file_;
};

struct Entry {
    std::string name;  // UTF-8
    unz_file_info64 info{};
};

bool ReadEntry(unzFile zip, Entry* entry) {
    char raw[1024];
    if (unzGetCurrentFileInfo64(zip, &entry->info, raw, sizeof raw, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    // A name longer than the buffer arrives cut; such a name is never a plain one.
    if (entry->info.size_filename >= sizeof raw) {
        // The appended slash gives the cut name a folder part.
        entry->name = std::string(raw, sizeof raw - 1) + "/";
        return true;
    }
    const std::string bytes(raw, entry->info.size_filename);
    entry->name = (entry->info.flag & kUtf8NameFlag) ? bytes : platform::text::FromCp949(bytes);
    return true;
}

// Walks the entries, calling visit for each until it returns false.
template <typename Visit>
bool ForEachEntry(unzFile zip, std::string* error, Visit visit) {
    int status = unzGoToFirstFile(zip);
    std::size_t count = 0;
    while (status == UNZ_OK) {
        Entry entry;
        // The limit is checked before reading, so entry 10001 fails the walk whatever its name.
        if (++count > kMaxEntries || !ReadEntry(zip, &entry)) {
            *error = "압축파일을 읽을수 없습니다.";
            return false;
        }
        // A refusal from visit ends the walk, and visit sets its own error text.
        if (!visit(entry)) return false;
        status = unzGoToNextFile(zip);
    }
    // Any status other than the end of the list means the directory could not be walked through.
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        *error = "압축파일을 읽을수 없습니다.";
        return false;
    }
    return true;
}

std::filesystem::perms EntryPermissions(const unz_file_info64& info) {
    using std::filesystem::perms;
    // Entries made on other systems get 0644.
    perms bits = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    if ((info.version >> 8) == kMadeOnUnix) {
        // Unix archivers keep the file mode in the upper 16 bits of the external attributes; mode
        // 0775 becomes 0755 once group and other write are taken off below.
        const unsigned long mode = (info.external_fa >> 16) & 0777;
        bits = static_cast<perms>(mode) | perms::owner_read | perms::owner_write;
    }
    // Nothing unpacked is left writable by other users.
    return bits & ~(perms::group_write | perms::others_write);
}

void SetEntryTime(const std::filesystem::path& file, const unz_file_info64& info) {
    std::tm local{};
    local.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    local.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    local.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    local.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    local.tm_min = static_cast<int>(info.tmu_date.tm_min);
    local.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    // Lets mktime decide whether daylight saving applies at the entry's local time.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    // A time mktime cannot represent leaves the file's time as it was.
    if (when == static_cast<std::time_t>(-1)) return;
    std::error_code ec;
    // file_time_type's clock need not be system_clock, so the entry's age is measured on
    // system_clock and taken off the file clock's now; an entry two hours old gets a stamp two
    // hours before now.
    const auto age =
        std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(when);
    const auto stamp = std::filesystem::file_time_type::clock::now() -
                       std::chrono::duration_cast<std::filesystem::file_time_type::duration>(age);
    std::filesystem::last_write_time(file, stamp, ec);
}

// Writes the current entry; the byte count stays within the archive's overall limit.
bool WriteEntry(unzFile zip, const std::filesystem::path& target, std::uint64_t* total) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    char block[kReadBlock];
    int read = 0;
    bool ok = static_cast<bool>(out);
    while (ok && (read = unzReadCurrentFile(zip, block, sizeof block)) > 0) {
        *total += static_cast<std::uint64_t>(read);
        // Writing stops once the running total across all entries passes the limit.
        ok = *total <= kMaxUnpackedBytes && out.write(block, read).good();
    }
    // unzCloseCurrentFile also checks the entry's CRC once it was read to its end.
    const bool closed = unzCloseCurrentFile(zip) == UNZ_OK;
    out.close();
    // A final read of 0 means the entry was read to its end; a negative read is a decompression
    // error.
    return ok && read == 0 && closed && !out.fail();
}

}  // namespace

ArchiveCheck CheckArchive(const std::filesystem::path& archive) {
    ArchiveCheck check;
    Archive zip(archive);
    if (zip.get() == nullptr) {
        check.error = "압축파일을 열수 없습니다.";
        return check;
    }
    std::set<std::string> seen;
    // Names are compared upper-cased, so "a.dll" and "A.DLL" count as one file.
    check.ok = ForEachEntry(zip.get(), &check.error, [&](const Entry& entry) {
        if (!platform::fs::IsPlainFileName(entry.name)) {
            check.error = "압축파일에 허용되지 않는 파일 이름이 있습니다 : " + entry.name;
            return false;
        }
        if (!seen.insert(platform::text::AsciiUpper(entry.name)).second) {
            check.error = "압축파일에 같은 이름의 파일이 두번 있습니다 : " + entry.name;
            return false;
        }
        check.names.push_back(entry.name);
        return true;
    });
    // names is filled only for an archive that passes whole.
    if (!check.ok) check.names.clear();
    return check;
}

bool UnpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                   std::string* error) {
    const ArchiveCheck check = CheckArchive(archive);
    if (!check.ok) {
        *error = check.error;
        return false;
    }
    // The archive is opened again for the writing pass after the check pass.
    Archive zip(archive);
    if (zip.get() == nullptr) {
        *error = "압축파일을 열수 없습니다.";
        return false;
    }
    std::uint64_t total = 0;
    // total is shared by every entry, so the size limit covers the whole archive, not each file.
    return ForEachEntry(zip.get(), error, [&](const Entry& entry) {
        const std::filesystem::path target = folder / entry.name;
        if (!WriteEntry(zip.get(), target, &total)) {
            *error = "압축파일을 해제할수 없습니다 : " + entry.name;
            return false;
        }
        std::error_code ec;
        std::filesystem::permissions(target, EntryPermissions(entry.info), ec);
        SetEntryTime(target, entry.info);
        return true;
    });
}

}  // namespace patchapply
