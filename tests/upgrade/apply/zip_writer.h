#pragma once
// Small zip archives for the tests, written with minizip's writer.

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace wbtest {

struct ZipEntry {
    std::string name;
    std::string bytes;
    unsigned long unixMode = 0;  // 0: made without permission bits
};

inline bool WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) return false;
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        info.tmz_date = {0, 30, 10, 14, 5, 2024};  // 2024-06-14 10:30:00
        info.external_fa = e.unixMode << 16;
        // Version "made by" 3 (a Unix system) when permission bits are given.
        ok = ok && zipOpenNewFileInZip4(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                        DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                        e.unixMode ? (3 << 8) : 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, e.bytes.data(),
                                       static_cast<unsigned>(e.bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace wbtest
