// Send files are outside input: the header check walks them, fills in sizes and converts older
// headers; the compression step reads the merged file's headers again. Every path must end in
// a verdict without reading past the bytes given, and a changed file must itself pass the
// check unchanged.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/envelope/merged_file.h"
#include "keelbox/envelope/send_file_check.h"

namespace {

using namespace keelbox::envelope;

constexpr std::string_view kLoginId = "kb01234";

void PureFunctions(std::string_view line) {
    (void)IsEnvelopeHeader(line);
    (void)SenderMatches(line, kSenderOffset, kLoginId);
    (void)BodyLength(line);
    (void)LengthForMessage(line);
    (void)HeaderWithLength(line, 12);
    (void)CompressedHeader(line, 34);
    if (auto old = ParseOldHeader(line)) (void)ConvertedHeader(*old, 5);
}

bool Within(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

void Check(std::string_view input) {
    SendFileVerdict verdict = CheckSendFile(input, kLoginId);
    const bool changed = verdict.change != SendFileVerdict::Change::None;
    if (changed && !verdict.faults.empty()) std::abort();  // a faulty file is left alone
    if (input.empty() && verdict.faults.size() != 1) std::abort();
    if (!changed) return;
    // What the check writes is a file of envelopes whose lengths walk to its end.
    SendFileVerdict again = CheckSendFile(verdict.content, kLoginId);
    if (!again.faults.empty() || again.change != SendFileVerdict::Change::None) std::abort();
}

void Merged(std::string_view input) {
    MergedDocuments merged = ReadMergedDocuments(input);
    std::size_t total = 0;
    for (const MergedDocument& document : merged.documents) {
        if (!Within(document.header, input) || !Within(document.body, input)) std::abort();
        if (BodyLength(document.header) != document.body.size()) std::abort();
        total += document.header.size() + document.body.size();
    }
    if (merged.fault == MergedDocuments::Fault::None && total != input.size()) std::abort();
    if (!Within(merged.broken.header, input) || !Within(merged.broken.body, input)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    PureFunctions(input);
    Check(input);
    Merged(input);
    return 0;
}
