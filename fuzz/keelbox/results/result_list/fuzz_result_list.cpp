// The result lists arrive from the EDI host. Every record must give a row built only from its
// own bytes, and no control character may reach the list.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "keelbox/frame/recording_view.h"
#include "keelbox/results/result_list_dlg.h"

namespace {

using namespace keelbox;

std::filesystem::path Scratch() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fuzz_result_list_" + std::to_string(getpid()));
    return dir;
}

void CheckText(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path dir = Scratch();
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "RPTEDI", std::ios::binary | std::ios::trunc) << input;
    std::ofstream(dir / "RPTRECV", std::ios::binary | std::ios::trunc) << input;

    RecordingView view;
    for (ResultListKind kind : {ResultListKind::Delivery, ResultListKind::Receipt}) {
        CResultListDlg dlg(view, dir, kind, false);
        dlg.Load();
        if (dlg.Rows().size() != (size + kResultRecordSize - 1) / kResultRecordSize) std::abort();
        if (dlg.Totals().all != static_cast<int>(dlg.Rows().size())) std::abort();
        for (const ResultRow& row : dlg.Rows()) {
            for (const std::string* text :
                 {&row.documentName, &row.partnerId, &row.sendTime, &row.receiveTime,
                  &row.receptions, &row.fileSize, &row.errorText})
                CheckText(*text);
        }
    }
    return 0;
}
