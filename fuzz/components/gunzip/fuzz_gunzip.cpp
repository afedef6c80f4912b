// Compressed document bodies arrive from the EDI host. The input is saved as a .gz file and
// decompressed; whether that succeeds or not, no temporary file may stay behind, and a
// failure must leave no output file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "components/crunchlib/gzip_file.h"

namespace {

namespace fs = std::filesystem;

// A small ceiling keeps each run fast and lets inputs reach the refusal of oversized output.
constexpr std::uint64_t kCeiling = 4 << 20;

// Made once per process and removed at exit. Never destroyed, so the exit handler can still
// read it after static objects are gone.
const fs::path& WorkFolder() {
    static const fs::path* folder = [] {
        auto* f = new fs::path(fs::temp_directory_path() /
                               ("fuzz_gunzip." + std::to_string(std::random_device{}())));
        fs::create_directories(*f);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(WorkFolder(), ec);
        });
        return f;
    }();
    return *folder;
}

std::size_t EntriesIn(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path in = WorkFolder() / "batchedi.gz";
    const fs::path out = WorkFolder() / "batchedi";
    std::ofstream(in, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const bool ok = keelbox::crunch::DecompressFile(in, out, kCeiling);
    if (ok != fs::exists(out)) std::abort();
    if (ok && fs::file_size(out) > kCeiling) std::abort();
    if (EntriesIn(WorkFolder()) != (ok ? 2u : 1u)) std::abort();
    std::error_code ec;
    fs::remove(out, ec);
    return 0;
}
