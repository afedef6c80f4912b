// The host's splitter of uploaded send files: any bytes, as they arrive decrypted.
#include <cstdint>
#include <string_view>

#include "tools/edihost/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto r = edihost::SplitUpload(bytes, "APT01", 1 << 16);
    std::size_t total = 0;
    for (const auto& d : r.documents) {
        if (d.header.receivers.empty() || d.body.size() != d.header.length) __builtin_trap();
        total += d.header.line_size;
    }
    if (!r.documents.empty() && !r.error.empty()) __builtin_trap();
    (void)total;
    return 0;
}
