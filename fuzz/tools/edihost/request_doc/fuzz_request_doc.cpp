// The host's reader of request documents and the conditions taken from them.
#include <cstdint>
#include <string_view>

#include "tools/edihost/request.h"
#include "tools/edihost/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view doc(reinterpret_cast<const char*>(data), size);
    const edihost::Request r = edihost::ParseRequest(doc);
    (void)edihost::ParseSize(r.file_size);
    const auto filter = edihost::MakeFilter(r.status, r.user_id, r.msg_name, r.time, nullptr);
    if (filter && !filter->from.empty() && (filter->from.size() != 14 || filter->to.size() != 14))
        __builtin_trap();
    return 0;
}
