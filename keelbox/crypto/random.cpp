/*
 * Fills a buffer from the operating system's generator. On Linux getrandom is called until every
 * byte has arrived. On Windows a single BCryptGenRandom call fills it. Other platforms do not
 * compile.
 */
#include "keelbox/crypto/random.h"

#include <cerrno>

#if defined(__linux__)
#include <sys/random.h>
#elif defined(_WIN32)
#include <bcrypt.h>
#include <windows.h>
#endif

namespace keelbox {

bool SystemRandom::Fill(std::span<std::uint8_t> out) {
#if defined(__linux__)
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            // A signal interrupted the call before it delivered anything, so it is simply asked
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
#elif defined(_WIN32)
    return BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#else
#error "no system random source for this platform"
#endif
}

RandomSource& DefaultRandom() {
    static SystemRandom source;
    return source;
}

}  // namespace keelbox
