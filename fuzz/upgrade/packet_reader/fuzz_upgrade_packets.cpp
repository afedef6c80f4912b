// What the upgrade server sends after the login request goes through the engine's packet
// reader. Fed whole or in pieces of any size it must answer the same and end the same, and
// it may write nothing but plain files inside the Upgrade folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "upgrade/fetch/upgrade_engine.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string sent;
    int result;
    bool finished;
    std::vector<std::string> status;
};

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "wb_fuzz_upgrade_packets";
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

Outcome Run(std::string_view bytes, std::size_t piece) {
    fs::remove_all(Folder() / "main");
    patchline::EngineOptions options;
    options.productCode = "NB";
    options.userId = "fuzz";
    options.installed =
        std::vector<patchline::InstalledFile>{{"SETUP.EXE", (Folder() / "main").string(), "1"}};
    patchline::UpgradeEngine engine(options);
    engine.Start();
    engine.OnConnected();
    Outcome outcome;
    engine.TakeOutput();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        engine.OnData(bytes.substr(at, piece));
        outcome.sent += engine.TakeOutput();
    }
    outcome.result = engine.Result();
    outcome.finished = engine.Finished();
    outcome.status = engine.StatusLines();
    // Only the folder Upgrade, and only plain files in it.
    for (const fs::directory_entry& e : fs::directory_iterator(Folder() / "main"))
        if (e.path().filename() != "Upgrade") std::abort();
    for (const fs::directory_entry& e : fs::directory_iterator(Folder() / "main" / "Upgrade"))
        if (!e.is_regular_file()) std::abort();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 17;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Outcome whole = Run(bytes, bytes.size() + 1);
    const Outcome pieces = Run(bytes, piece);
    if (whole.sent != pieces.sent || whole.result != pieces.result ||
        whole.finished != pieces.finished || whole.status != pieces.status)
        std::abort();
    return 0;
}
