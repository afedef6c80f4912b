/*
 * Implements the local clocks and the date conversions they share. MachineClock reads WARDBANK_NOW
 * once, when SystemClock's static is first built, keeps the gap between that time and the real
 * clock as offset_seconds_, and adds that gap to every reading, so a pinned day keeps running at
 * real speed. Both conversions go through the C library (mktime and localtime_r), so they follow
 * the process's time zone. FixedClock steps through the same conversions. ParseDateTime writes its
 * output only after every check has passed.
 */
#include "platform/clock/clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform::clock {
namespace {

// 32 bytes hold any of the four patterns with normal values; snprintf cuts an oversized result
// instead of overrunning the buffer.
std::string Format(const char* pattern, int a, int b, int c) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; ParseDateTime checks the month range before it reaches this call, so
    // the table index stays in bounds.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

class MachineClock : public Clock {
public:
    MachineClock() {
        const char* pinned = std::getenv("WARDBANK_NOW");
        LocalDateTime start;
        if (pinned && ParseDateTime(pinned, &start)) {
            // Example: if WARDBANK_NOW is exactly one day before the real time, the offset is
            // -86400 and Now reports yesterday's date while the seconds tick normally. A value
            // that does not parse leaves the offset at 0.
            offset_seconds_ = ToEpochSeconds(start) - RealSeconds();
        }
    }

    LocalDateTime Now() const override {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
        // The offset shifts only whole seconds; the remainder of the millisecond count (0 to 999)
        // is carried through as the millisecond field.
        return FromEpochSeconds(ms / 1000 + offset_seconds_, static_cast<int>(ms % 1000));
    }

private:
    static std::int64_t RealSeconds() {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t offset_seconds_ = 0;
};

}  // namespace

std::string LocalDateTime::DateText() const { return Format("%04d-%02d-%02d", year, month, day); }
std::string LocalDateTime::CompactDate() const {
    return Format("%04d%02d%02d", year, month, day);
}
std::string LocalDateTime::TimeText() const {
    return Format("%02d:%02d:%02d", hour, minute, second);
}
std::string LocalDateTime::CompactTime() const {
    return Format("%02d%02d%02d", hour, minute, second);
}

const Clock& SystemClock() {
    // A function-local static is built once, and its initialization is thread-safe, so the
    // environment variable is read only on the first call.
    static const MachineClock clock;
    return clock;
}

void FixedClock::AdvanceSeconds(std::int64_t seconds) {
    // The step goes through epoch seconds, so it carries across days and months (23:59:30 plus 45
    // gives 00:00:15 of the next day) and keeps the millisecond unchanged.
    now_ = FromEpochSeconds(ToEpochSeconds(now_) + seconds, now_.millisecond);
}

bool ParseDateTime(const std::string& text, LocalDateTime* out) {
    LocalDateTime t;
    char sep = 0;
    int used = 0;
    // The length alone picks the form: 10 characters for a date only (time fields stay 0), 19 for
    // a date and time.
    if (text.size() == 10) {
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &used) != 3)
            return false;
    } else if (text.size() == 19) {
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &t.year, &t.month, &t.day,
                        &sep, &t.hour, &t.minute, &t.second, &used) != 7)
            return false;
        if (sep != ' ' && sep != 'T') return false;
    } else {
        return false;
    }
    // %n counts the characters consumed, so leftover text fails: "2024-1-5ab" has length 10 but
    // stops after 8 characters.
    if (used != static_cast<int>(text.size())) return false;
    // The day is checked against the real month length, so 2023-02-29 is refused and 2024-02-29
    // accepted.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    *out = t;
    return true;
}

std::int64_t ToEpochSeconds(const LocalDateTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // A negative tm_isdst lets mktime decide from the zone rules whether daylight saving time
    // applies.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

LocalDateTime FromEpochSeconds(std::int64_t seconds, int millisecond) {
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a shared static one, and applies the process's
    // local zone.
    localtime_r(&when, &tm);
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                         tm.tm_min,         tm.tm_sec,     millisecond};
}

}  // namespace platform::clock
