/*
 * Checks the clock's date-time value: its dashed and colon text forms and their compact forms, a
 * fixed clock whose seconds carry across a year boundary, a parser that accepts only real calendar
 * dates in the exact layout, and a system clock whose start is pinned by the environment.
 */
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

namespace platform::clock {
namespace {

TEST(Clock, FormatsForTablesAndWire) {
    LocalDateTime t{2026, 3, 7, 9, 5, 1};
    EXPECT_EQ(t.DateText(), "2026-03-07");
    EXPECT_EQ(t.CompactDate(), "20260307");
    EXPECT_EQ(t.TimeText(), "09:05:01");
    EXPECT_EQ(t.CompactTime(), "090501");
}

TEST(Clock, FixedClockAdvancesAcrossYearEnd) {
    FixedClock clock({2026, 12, 31, 23, 59, 59});
    clock.AdvanceSeconds(2);
    EXPECT_EQ(clock.Now(), (LocalDateTime{2027, 1, 1, 0, 0, 1}));
}

TEST(Clock, ParsesOnlyRealDates) {
    LocalDateTime t;
    EXPECT_TRUE(ParseDateTime("2024-02-29", &t));
    EXPECT_EQ(t, (LocalDateTime{2024, 2, 29}));
    EXPECT_TRUE(ParseDateTime("2026-12-11T15:30:00", &t));
    EXPECT_EQ(t.hour, 15);
    // Each string breaks one rule: 2025-02-29 is no leap day, and 2026-1-011 has the right length
    // but unpadded fields.
    for (const char* bad : {"2025-02-29", "2026-13-01", "2026-12-11 24:00:00", "2026-1-011",
                            "20261211", "", "2026-12-11X15:30:00", "2026-12-11 15:30:0x"})
        EXPECT_FALSE(ParseDateTime(bad, &t)) << bad;
}

TEST(Clock, SystemClockHonoursThePinnedStart) {
    // The test runs with WARDBANK_NOW set two seconds before the year ends.
    LocalDateTime now = SystemClock().Now();
    // The pinned start is two seconds before midnight, so the year may already have rolled over;
    // only 2026 fixes the date.
    EXPECT_TRUE(now.year == 2026 || now.year == 2027);
    if (now.year == 2026) {
        EXPECT_EQ(now.DateText(), "2026-12-31");
    }
}

}  // namespace
}  // namespace platform::clock
