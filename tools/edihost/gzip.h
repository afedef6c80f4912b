#pragma once
// gzip bodies of documents marked "C": what the client's compression writes and reads.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace edihost {

std::string GzipCompress(std::string_view plain);

// Inflates one or more gzip members. Refuses corrupt data and any output beyond `limit`
// bytes, so a small body cannot unfold into an unbounded one.
std::optional<std::string> GzipDecompress(std::string_view packed, std::size_t limit);

}  // namespace edihost
