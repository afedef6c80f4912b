// Any bytes as the downloaded program archive: the check and the unpacking must end with a
// verdict, and whatever they write are plain files directly inside the target folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "upgrade/apply/archive.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "wb_fuzz_upgrade_archive";
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = Folder() / "SETUP.EXE";
    const fs::path out = Folder() / "zipTemp";
    fs::remove_all(out);
    fs::create_directories(out);
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const patchapply::ArchiveCheck check = patchapply::CheckArchive(archive);
    std::string error;
    const bool unpacked = patchapply::UnpackArchive(archive, out, &error);
    if (unpacked && !check.ok) std::abort();
    if (!unpacked && error.empty()) std::abort();
    for (const fs::directory_entry& e : fs::directory_iterator(Folder()))
        if (e.path() != archive && e.path() != out) std::abort();
    for (const fs::directory_entry& e : fs::directory_iterator(out))
        if (!e.is_regular_file()) std::abort();
    return 0;
}
