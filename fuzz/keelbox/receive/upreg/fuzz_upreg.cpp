// "UPREG.DAT" arrives from the service: every line must be read within its bytes and either
// skipped or turned into one registry write under the library's own keys.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "keelbox/frame/recording_view.h"
#include "keelbox/receive/registry_update.h"

namespace {

using namespace keelbox;

std::filesystem::path Scratch() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fuzz_upreg_" + std::to_string(getpid()));
    return dir;
}

platform::registry::Store& TheStore() {
    static std::unique_ptr<platform::registry::Store> store = [] {
        std::filesystem::create_directories(Scratch());
        return platform::registry::Store::Open((Scratch() / "registry.db").string());
    }();
    if (!store) std::abort();
    return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (auto change = ParseRegistryChange(input)) {
        if (change->section.empty() || change->name.empty()) std::abort();
        if (change->type != 'S' && change->type != 'I') std::abort();
    }
    const std::filesystem::path result = Scratch() / "result";
    std::filesystem::create_directories(result);
    std::ofstream(result / "UPREG.DAT", std::ios::binary | std::ios::trunc) << input;
    RecordingView view;
    int applied = ApplyRegistryUpdate(TheStore(), "Fuzz", result, view);
    if (applied != 0 && applied != 1) std::abort();
    return 0;
}
