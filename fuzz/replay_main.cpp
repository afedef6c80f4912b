// Replays saved inputs through a fuzz target when the build has no libFuzzer: every file named
// on the command line (or every file inside a named folder) is fed once. A crash fails the run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
void FeedFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

int main(int argc, char** argv) {
    int fed = 0;
    // The empty input and a few bytes always run, so a target with no seeds is still exercised.
    const uint8_t probe[] = {0, 1, 0xff, '\r', '\n', 0x80, 0xb0, 0xa1};
    LLVMFuzzerTestOneInput(nullptr, 0);
    for (size_t n = 1; n <= sizeof probe; ++n) LLVMFuzzerTestOneInput(probe, n);
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) FeedFile(f), ++fed;
        } else {
            FeedFile(arg), ++fed;
        }
    }
    std::printf("replayed %d saved inputs\n", fed);
    return 0;
}
