#pragma once
// Reader of the .vec test-vector files: "[Algorithm]" starts a section, "Name = hex" lines
// fill a case, a blank line ends it, "#" starts a comment.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace keelbox::test {

using Bytes = std::vector<std::uint8_t>;

struct VecCase {
    std::string algorithm;
    std::map<std::string, Bytes> fields;
    std::string where;  // file:line of the case's first field, for failure messages
};

Bytes FromHex(const std::string& hex);
std::string ToHex(const std::uint8_t* data, std::size_t n);
inline std::string ToHex(const Bytes& b) {
    return ToHex(b.data(), b.size());
}

// Reads every case of one file; a malformed line fails with a message naming it.
std::vector<VecCase> ReadVecFile(const std::filesystem::path& path, std::string& error);

}  // namespace keelbox::test
