#pragma once
// Whole-file compression in the gzip format, streamed in blocks so that no file is ever held
// in memory. The output is written under a temporary name beside the target and renamed over
// it only when complete, so a failure never leaves a partial file under the target's name.

#include <cstdint>
#include <filesystem>

namespace keelbox::crunch {

// A received document is a few megabytes at most; the ceiling keeps a hostile stream that
// inflates a thousandfold from filling the disk.
inline constexpr std::uint64_t kMaxDecompressedBytes = std::uint64_t{1} << 30;

// Compresses source into one gzip member at target.
[[nodiscard]] bool CompressFile(const std::filesystem::path& source,
                                const std::filesystem::path& target);

// Decompresses every member of the gzip file source into target. Fails on a missing, empty,
// corrupt or truncated input, on anything after the last member that is not another member,
// and when the output would exceed maxBytes.
[[nodiscard]] bool DecompressFile(const std::filesystem::path& source,
                                  const std::filesystem::path& target,
                                  std::uint64_t maxBytes = kMaxDecompressedBytes);

}  // namespace keelbox::crunch
