/*
 * Compares dotted versions one part at a time: NextPart peels a part off each side, an empty or
 * missing part becomes "0", two numeric parts go through CompareNumbers, and any other pair is
 * compared as text.
 */
#include "upgrade/signature/versions.h"

#include <algorithm>
#include <cstddef>

namespace upgrade::signature {

namespace {

bool IsNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits off the part before the next dot.
std::string_view NextPart(std::string_view* rest) {
    const std::size_t dot = rest->find('.');
    const std::string_view part = rest->substr(0, dot);
    // Without a dot the whole rest is used up, so the loop ends.
    rest->remove_prefix(dot == std::string_view::npos ? rest->size() : dot + 1);
    return part;
}

// Numbers of any length: without their leading zeros, the longer is the larger.
int CompareNumbers(std::string_view x, std::string_view y) {
    // "000" becomes empty here, so it equals "0".
    x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
    y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        std::string_view x = NextPart(&a), y = NextPart(&b);
        // So "1.3" equals "1.3.0".
        if (x.empty()) x = "0";
        if (y.empty()) y = "0";
        // Text order makes "10" older than "2a".
        const int c = IsNumber(x) && IsNumber(y) ? CompareNumbers(x, y) : x.compare(y);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

}  // namespace upgrade::signature
