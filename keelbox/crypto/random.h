#pragma once
// Source of the random bytes for session keys, envelope keys and IVs and the RSA padding.

#include <cstddef>
#include <cstdint>
#include <span>

namespace keelbox {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills out completely, or returns false when the source cannot deliver.
    [[nodiscard]] virtual bool Fill(std::span<std::uint8_t> out) = 0;
};

// The operating system's cryptographically strong generator.
class SystemRandom final : public RandomSource {
public:
    [[nodiscard]] bool Fill(std::span<std::uint8_t> out) override;
};

// The process-wide system generator; it holds no state of its own.
RandomSource& DefaultRandom();

}  // namespace keelbox
