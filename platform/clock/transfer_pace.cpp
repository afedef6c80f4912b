/*
 * Watches one transfer's pace against two limits: a deadline for the whole transfer, set by Begin
 * when the size is known, and a rolling window that TooSlow checks and restarts. The caller calls
 * Begin, then Moved for each chunk, then polls TooSlow, then End.
 */
#include "platform/clock/transfer_pace.h"

namespace platform::clock {

void TransferPace::Begin(Clock::time_point now, std::uint64_t size) {
    windowStart_ = now;
    windowBytes_ = 0;
    deadline_.reset();
    if (On() && size > 0)
        deadline_ = now + std::chrono::seconds(size / std::uint64_t(bytesPerSecond_) +
                                               std::uint64_t(seconds_));
}

bool TransferPace::TooSlow(Clock::time_point now) {
    if (!On() || !windowStart_) return false;
    if (deadline_ && now >= *deadline_) return true;
    // Until a full window has passed there is no verdict. After it, the window needs
    // bytesPerSecond × seconds bytes (30000 for 1000 and 30), or the transfer is too slow;
    // otherwise a new window starts from zero.
    if (now - *windowStart_ < std::chrono::seconds(seconds_)) return false;
    if (windowBytes_ < std::uint64_t(bytesPerSecond_ * seconds_)) return true;
    windowStart_ = now;
    windowBytes_ = 0;
    return false;
}

}  // namespace platform::clock
