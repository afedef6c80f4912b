#pragma once
// Binary values on the command line: lower-case hex, two digits a byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wbreg {

std::string ToHex(const std::vector<std::uint8_t>& bytes);
// Either case; an odd count or any other character is refused. "" is the empty value.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view hex);

}  // namespace wbreg
