// Replies from the host are read element by element with plain text search: whatever the
// document holds, the text found must lie inside it, right after the opening tag, and the
// size reader must accept only what it can represent.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keelbox/session/element_reader.h"

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    if (part.empty()) return true;
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"TYPE", "CODE", "MSG", "NAME", "FILENAME", "FILESIZE"};
    if (size == 0) return 0;
    const char* name = kNames[data[0] % 6];
    const std::string_view doc(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string_view text = keelbox::ElementText(doc, name);
    const std::string_view trimmed = keelbox::TrimmedElementText(doc, name);
    if (!Inside(text, doc) || !Inside(trimmed, text)) std::abort();
    const std::string open = "<" + std::string(name) + ">";
    const std::size_t at = doc.find(open);
    if (at == std::string_view::npos && !text.empty()) std::abort();
    if (at != std::string_view::npos && text.data() != doc.data() + at + open.size()) std::abort();
    if (text.find("</" + std::string(name) + ">") != std::string_view::npos) std::abort();

    if (const auto value = keelbox::ParseSizeText(trimmed)) {
        if (*value > 0x7fffffffLL || *value < -0x7fffffffLL) std::abort();
    }
    return 0;
}
