#pragma once
// The current local date and time, through a clock that callers hand down, so tests can pin
// "today". Programs use SystemClock(); a test passes a FixedClock.

#include <cstdint>
#include <string>

namespace platform::clock {

struct LocalDateTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    auto operator<=>(const LocalDateTime&) const = default;

    std::string DateText() const;      // YYYY-MM-DD, as the tables keep dates
    std::string CompactDate() const;   // YYYYMMDD, as the wire carries them
    std::string TimeText() const;      // HH:MM:SS
    std::string CompactTime() const;   // HHMMSS
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime Now() const = 0;
};

// The machine's clock in local time. When the environment variable WARDBANK_NOW holds a time
// ("YYYY-MM-DD HH:MM:SS"), the clock starts there and runs on at the real pace, so whole
// programs can be tested on a pinned day.
const Clock& SystemClock();

class FixedClock : public Clock {
public:
    explicit FixedClock(LocalDateTime now) : now_(now) {}
    LocalDateTime Now() const override { return now_; }
    void Set(LocalDateTime now) { now_ = now; }
    void AdvanceSeconds(std::int64_t seconds);

private:
    LocalDateTime now_;
};

// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS"; false on anything else
// (including impossible dates).
bool ParseDateTime(const std::string& text, LocalDateTime* out);

// Whole seconds since the epoch in local time, and back; used to add time spans.
std::int64_t ToEpochSeconds(const LocalDateTime& t);
LocalDateTime FromEpochSeconds(std::int64_t seconds, int millisecond = 0);

}  // namespace platform::clock
