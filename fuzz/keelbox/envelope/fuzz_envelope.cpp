// Send files are outside input: the header check walks them, fills in sizes and converts older
// headers; the compression step reads the merged file's headers again. Every path must end in
// a verdict without reading past what the file holds.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/envelope/preparation.h"
#include "keelbox/frame/recording_view.h"

namespace {

using namespace keelbox;
using namespace keelbox::envelope;

std::filesystem::path Scratch() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fuzz_envelope_" + std::to_string(getpid()));
    return dir;
}

// Stands in for the compression component: the "compressed" form is the body itself.
int CopyZip(int, int, const char* name) {
    std::string out(name);
    out.back() = 'Z';
    std::error_code ec;
    std::filesystem::copy_file(name, out, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? -1 : 1;
}

void PureFunctions(std::string_view line) {
    (void)IsEnvelopeHeader(line);
    (void)SenderMatches(line, kSenderOffset, "kb01234");
    (void)BodyLength(line);
    (void)LengthForMessage(line);
    (void)HeaderWithLength(line, 12);
    (void)CompressedHeader(line, 34);
    if (auto old = ParseOldHeader(line)) (void)ConvertedHeader(*old, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    PureFunctions(input);

    const std::filesystem::path root = Scratch();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "send");
    std::filesystem::create_directories(root / "result");
    std::ofstream(root / "send" / "F.TXT", std::ios::binary) << input;

    UserInfo user;
    user.loginId = "kb01234";
    user.sendDir = (root / "send").string();
    user.resultDir = (root / "result").string();
    user.headerValCheck = true;
    user.errorCheck = (size % 2) == 1;
    user.compressCheck = true;
    RecordingView view;
    view.yesNoAnswers = {true};
    MessageRouter router(view, true);
    PreparationContext context{user, {}, router};
    context.zip = &CopyZip;
    (void)PrepareSendFiles(context);

    // The merged file read by the compression step as it is given.
    std::filesystem::create_directories(root / "OUT");
    std::ofstream(root / "OUT" / "SENDFILE.TMP", std::ios::binary) << input;
    (void)CompressSendFile(context);
    return 0;
}
