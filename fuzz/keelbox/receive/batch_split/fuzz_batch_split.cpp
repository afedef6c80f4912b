// A received batch is outside input: its headers name documents and lengths, its bodies may be
// marked compressed. Every input must end in a result without reading past the batch, the
// documents found must cover it exactly in order, and every name chosen must be a plain file
// name, so nothing can be stored outside the receive and result folders.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "keelbox/receive/batch_reader.h"
#include "platform/fs/fs.h"

namespace {

using namespace keelbox;

void CheckTarget(const BatchHeader& header) {
    std::optional<DocumentTarget> target = TargetOf(header);
    if (!target) return;
    if (!platform::fs::IsPlainFileName(target->fileName)) std::abort();
    if (target->ordinary == header.IsService()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)ServiceFileName(input.substr(0, 6));
    BatchReader reader(input);
    const char* expected = input.data();  // each body follows its header line directly
    int documents = 0;
    for (;;) {
        BatchReader::Step step = reader.Next();
        if (step != BatchReader::Step::Document) {
            if (step == BatchReader::Step::End && expected != input.data() + input.size())
                std::abort();
            break;
        }
        ++documents;
        std::string_view body = reader.Body();
        if (body.data() < expected || body.data() + body.size() > input.data() + input.size())
            std::abort();
        if (body.size() != reader.Header().LengthToCopy()) std::abort();
        expected = body.data() + body.size();
        CheckTarget(reader.Header());
    }
    if (reader.Count() < documents || reader.Count() > documents + 1) std::abort();
    return 0;
}
