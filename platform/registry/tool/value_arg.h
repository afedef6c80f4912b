#pragma once
// The arguments of "set": key path, value name, value and an optional kind flag.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace wbreg {

struct ValueArg {
    std::string path;
    std::string name;
    platform::registry::ValueKind kind = platform::registry::ValueKind::Text;
    std::string text;
    std::int64_t integer = 0;
    std::vector<std::uint8_t> binary;
};

// Fills value from the arguments after "set"; returns why they are unusable, or "" when
// they are fine. A kind flag may stand anywhere; "--" ends the flags, so a text value may
// itself start with "--".
std::string ParseSetArgs(const std::vector<std::string>& args, ValueArg* value);

}  // namespace wbreg
