// "UPREG.DAT" arrives from the service: every line must be read within its bytes and either
// skipped or turned into one registry write under the library's own keys.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "keelbox/receive/registry_update.h"

namespace {

using namespace keelbox;

void CheckChange(const RegistryChange& change) {
    if (change.section.empty() || change.name.empty()) std::abort();
    if (change.type != 'S' && change.type != 'I') std::abort();
    // The section ends at the first "/", the name at the first "=" after it, and no line end
    // is ever part of a key or a value.
    if (change.section.find('/') != std::string::npos) std::abort();
    if (change.name.find('=') != std::string::npos) std::abort();
    for (const std::string* text : {&change.section, &change.name, &change.text})
        if (text->find('\n') != std::string::npos) std::abort();
    if (change.type == 'I' && !change.text.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 0;
    for (const RegistryChange& change : ParseRegistryUpdate(input)) {
        CheckChange(change);
        ++lines;
    }
    // Each change comes from a line of its own.
    const auto lineFeeds = std::count(input.begin(), input.end(), '\n');
    if (lines > static_cast<std::size_t>(lineFeeds) + 1) std::abort();
    return 0;
}
