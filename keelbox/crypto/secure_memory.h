#pragma once
// Wiping of key material. A plain memset before a free is dead code to the optimiser; these
// helpers are written so that the stores stay.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace keelbox {

// Overwrites n bytes at p with zeros in a way the compiler may not drop.
void SecureZero(void* p, std::size_t n);

// An allocator that wipes every block before giving it back, for buffers that hold keys or
// plaintext.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        SecureZero(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

}  // namespace keelbox
