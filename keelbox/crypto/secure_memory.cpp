#include "keelbox/crypto/secure_memory.h"

#include <cstring>

namespace keelbox {

void SecureZero(void* p, std::size_t n) {
    if (p == nullptr || n == 0) return;
#if defined(__GNUC__) || defined(__clang__)
    std::memset(p, 0, n);
    // The empty statement claims to read the memory, so the stores above cannot be elided.
    __asm__ __volatile__("" : : "r"(p) : "memory");
#else
    volatile std::uint8_t* bytes = static_cast<volatile std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = 0;
#endif
}

}  // namespace keelbox
