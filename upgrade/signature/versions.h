#pragma once
// Program file versions ("1.3.2.7") compared the way the upgrade server and the office agree on.

#include <string_view>

namespace upgrade::signature {

// Negative, zero or positive as version a is older, equal or newer than b: dotted parts
// compared as numbers where both are numbers (of any length), as text otherwise; a missing
// part counts as 0.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace upgrade::signature
