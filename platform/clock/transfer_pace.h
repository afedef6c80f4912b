#pragma once
// The lowest-speed rule of one file transfer, upload or download: a host that takes or gives
// a file at fewer than bytesPerSecond, averaged over each window of `seconds`, or that needs
// longer in all than the file's size at that speed plus one window, is too slow. Each byte
// restarts the per-wait time-out, so without this rule a host that trickles would hold the
// line for ever. Either figure 0 turns the rule off.

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform::clock {

class TransferPace {
public:
    using Clock = std::chrono::steady_clock;

    TransferPace(std::int64_t bytesPerSecond, std::int64_t seconds)
        : bytesPerSecond_(bytesPerSecond), seconds_(seconds) {}

    bool Running() const { return windowStart_.has_value(); }
    // A transfer of size bytes (0: not known) begins.
    void Begin(Clock::time_point now, std::uint64_t size);
    void Moved(std::uint64_t bytes) { windowBytes_ += bytes; }
    // True once the transfer fell below the rule; closes a full window otherwise.
    bool TooSlow(Clock::time_point now);
    void End() { windowStart_.reset(); }

private:
    bool On() const { return bytesPerSecond_ > 0 && seconds_ > 0; }

    std::int64_t bytesPerSecond_ = 0, seconds_ = 0;
    std::optional<Clock::time_point> windowStart_;
    std::optional<Clock::time_point> deadline_;
    std::uint64_t windowBytes_ = 0;
};

}  // namespace platform::clock
