// Dates and times decoded from the database's own form by arithmetic must
// say exactly what the client library says, over the whole range of dates
// the database keeps.
#include <gtest/gtest.h>

#include "platform/db/master.h"
#include "platform/db/timestamp.h"

using namespace ledra;

namespace {

// Walks every day number from 1 January of year 1 to 31 December 9999 and checks the arithmetic
// decoding against the client library's decodeDate, counting days and leap days along the way.
TEST(FechasDecodificadas, EveryDayOfYears1To9999EqualsTheClientLibrary) {
    Firebird::IUtil* u = db::util();
    const ISC_DATE first = u->encodeDate(1, 1, 1), last = u->encodeDate(9999, 12, 31);
    long days = 0, leapDays = 0;
    for (ISC_DATE d = first; d <= last; ++d, ++days) {
        unsigned y, m, dd;
        u->decodeDate(d, &y, &m, &dd);
        db::DateTime ours = db::decodeTimestamp(d, 0);
        if (ours.year != static_cast<int>(y) || ours.month != static_cast<int>(m) ||
            ours.day != static_cast<int>(dd)) {
            FAIL() << "day " << d << ": client library " << dd << "/" << m << "/" << y
                   << ", decoded " << ours.day << "/" << ours.month << "/" << ours.year;
        }
        leapDays += m == 2 && dd == 29;
    }
    // The day count follows from the leap count: 9999 × 365 = 3,649,635, plus 2424 leap days,
    // gives 3,652,059.
    EXPECT_EQ(days, 3652059);   // 1/1/1 to 31/12/9999, both included
    EXPECT_EQ(leapDays, 2424);  // 2499 years divisible by 4, less 75 centuries not by 400
}

// Fixed day numbers are checked without the client library: day 0 is 17 November 1858, and
// negative numbers reach back to year 1.
TEST(FechasDecodificadas, KnownDaysAndLeapDaysWithoutTheClientLibrary) {
    struct Caso {
        ISC_DATE date;
        db::DateTime expected;
    };
    // Adding 59 days to a year's 1 January reaches 29 February only in a leap year (31 days of
    // January, then 28 of February); in 1900 the same offset reaches 1 March.
    for (const Caso& c : {
             Caso{0, {1858, 11, 17}},
             Caso{-1, {1858, 11, 16}},
             Caso{51544, {2000, 1, 1}},
             Caso{51544 + 59, {2000, 2, 29}},  // a century divisible by 400 is leap
             Caso{15020 + 58, {1900, 2, 28}},  // 1900 is not: 28 February, then 1 March
             Caso{15020 + 59, {1900, 3, 1}},
             Caso{60310 + 59, {2024, 2, 29}},
             Caso{-678575, {1, 1, 1}},
             Caso{2973483, {9999, 12, 31}},
         }) {
        EXPECT_EQ(db::decodeTimestamp(c.date, 0), c.expected) << "day " << c.date;
    }
}

TEST(FechasDecodificadas, TimesOfTheDayEqualTheClientLibrary) {
    Firebird::IUtil* u = db::util();
    // Times count ten-thousandths of a second, so a day holds 24 × 3600 × 10000 = 864,000,000 of
    // them.
    const ISC_TIME dayEnd = 24u * 3600u * 10000u;
    auto check = [&](ISC_TIME t) {
        unsigned h, mi, s, f;
        u->decodeTime(t, &h, &mi, &s, &f);
        db::DateTime ours = db::decodeTimestamp(0, t);
        return ours.hour == static_cast<int>(h) && ours.minute == static_cast<int>(mi) &&
               ours.second == static_cast<int>(s) && ours.fraction == static_cast<int>(f);
    };
    for (ISC_TIME t = 0; t < dayEnd; t += 997)
        ASSERT_TRUE(check(t)) << t;
    // These values sit on either side of a second (9999, 10000) and of an hour (35999999,
    // 36000000), plus the last tick of the day.
    for (ISC_TIME t : {ISC_TIME{0}, ISC_TIME{9999}, ISC_TIME{10000}, ISC_TIME{35999999},
                       ISC_TIME{36000000}, dayEnd - 1})
        ASSERT_TRUE(check(t)) << t;
    EXPECT_EQ(db::decodeTimestamp(0, dayEnd - 1), (db::DateTime{1858, 11, 17, 23, 59, 59, 9999}));
}

}  // namespace
