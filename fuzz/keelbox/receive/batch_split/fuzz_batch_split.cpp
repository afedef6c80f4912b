// A received batch is outside input: its headers name documents and lengths, its bodies may be
// marked compressed. Every input must end in a result without reading past the batch, and no
// file may appear outside the receive and result folders.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "components/crunchlib/zip_unzip.h"
#include "keelbox/frame/recording_view.h"
#include "keelbox/receive/batch_split.h"

namespace {

using namespace keelbox;

std::filesystem::path Scratch() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fuzz_batch_split_" + std::to_string(getpid()));
    return dir;
}

int Unzip(int, int mode, const char* name) {
    return crunch::RunZipUnzip(mode, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    (void)ParseBatchHeader(input);
    (void)ServiceFileName(input.substr(0, 6));

    const std::filesystem::path root = Scratch();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "recv");
    std::filesystem::create_directories(root / "result");
    std::ofstream(root / "recv" / "EDIBATCH", std::ios::binary) << input;

    UserInfo user;
    user.recvDir = (root / "recv").string();
    user.resultDir = (root / "result").string();
    user.appendCheck = (size % 2) == 1;
    RecordingView view;
    MessageRouter router(view, true);
    ReceiveFlags flags;
    SplitContext context{user, router, flags, &Unzip};
    int result = SplitBatch(context);
    if (result < -3 || (result == -2)) std::abort();

    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        if (name != "recv" && name != "result") std::abort();  // a name escaped its folder
    }
    for (const char* folder : {"recv", "result"})
        for (const auto& entry : std::filesystem::directory_iterator(root / folder))
            if (!entry.is_regular_file()) std::abort();
    return 0;
}
