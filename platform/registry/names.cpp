/*
 * Turns key paths and names into the forms the store works with: ASCII case folding for matching,
 * splitting a path on backslashes, and checks against the header's limits. The checks return a
 * reason or an empty string. A caller splits a path first and then passes the parts to
 * CheckKeyPath.
 */
#include "platform/registry/names.h"

#include "platform/text/ascii.h"

namespace platform::registry {

std::string FoldName(std::string_view name) {
    return text::AsciiLower(name);
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs while start <= size, so it also takes the part after the last backslash. For
    // "a\\\\b\\" it takes "a", skips the empty part between the doubled backslashes, takes "b",
    // and stops once start passes the size. The parts are views into path, which must outlive
    // them.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string CheckKeyPath(const std::vector<std::string_view>& parts) {
    if (parts.size() > kMaxKeyDepth)
        return "the key path is deeper than " + std::to_string(kMaxKeyDepth) + " levels";
    for (std::string_view part : parts) {
        if (part.size() > kMaxKeyNameBytes)
            return "a key name is longer than " + std::to_string(kMaxKeyNameBytes) + " bytes";
        if (part.find('\0') != std::string_view::npos) return "a key name contains a zero byte";
    }
    return {};
}

std::string CheckValueName(std::string_view name) {
    if (name.size() > kMaxValueNameBytes)
        return "the value name is longer than " + std::to_string(kMaxValueNameBytes) + " bytes";
    if (name.find('\0') != std::string_view::npos) return "the value name contains a zero byte";
    return {};
}

}  // namespace platform::registry
