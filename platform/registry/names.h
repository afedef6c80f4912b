#pragma once
// Key paths and names of the registry store: splitting, case folding and the limits a name
// must keep before it reaches the store.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// The longest key name part and value name, in bytes, and the deepest key path; past them a
// name is refused rather than stored.
inline constexpr std::size_t kMaxKeyNameBytes = 255;
inline constexpr std::size_t kMaxValueNameBytes = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;

// Names match without regard to the case of ASCII letters; every other byte (the parts of a
// Korean character among them) has no case and stays as it is.
std::string FoldName(std::string_view name);

// The parts of a backslash-separated key path; empty parts (doubled, leading or trailing
// backslashes) are dropped, so "" and "\\" both name the root.
std::vector<std::string_view> SplitKeyPath(std::string_view path);

// Why a key path or value name cannot be stored, or empty when it can.
std::string CheckKeyPath(const std::vector<std::string_view>& parts);
std::string CheckValueName(std::string_view name);

}  // namespace platform::registry
