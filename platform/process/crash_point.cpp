/*
 * Ends the process on the spot when the step it is given matches the step named in
 * WARDBANK_CRASH_AT, after printing that step to stderr.
 */
#include "platform/process/crash_point.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::process {

void CrashPoint(const char* step) {
    // The variable is read once, on the first call, and kept for the life of the process.
    static const char* const wanted = std::getenv("WARDBANK_CRASH_AT");
    if (wanted == nullptr || std::strcmp(wanted, step) != 0) return;
    std::fprintf(stderr, "WARDBANK_CRASH_AT: ending at %s\n", step);
    std::fflush(stderr);
    // _Exit runs no destructors or atexit handlers and flushes no streams, which is why stderr was
    // flushed by hand just above.
    std::_Exit(kCrashExitCode);
}

}  // namespace platform::process
