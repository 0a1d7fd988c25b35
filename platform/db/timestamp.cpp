#include "platform/db/timestamp.h"

namespace ledra::db {

DateTime decodeTimestamp(ISC_DATE date, ISC_TIME time) noexcept {
    DateTime dt;
    // Days from 1 March of year 0, so that the leap day ends each cycle
    // (the days-to-civil method of H. Hinnant). 17/11/1858 is day 678,881 of
    // that count.
    long z = static_cast<long>(date) + 678881;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;                                       // [0, 146096]
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
    long mp = (5 * doy + 2) / 153;                                     // March = 0
    dt.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    dt.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    dt.year = static_cast<int>(yoe + era * 400 + (dt.month <= 2 ? 1 : 0));

    unsigned t = time;
    dt.hour = static_cast<int>(t / 36000000u);
    t %= 36000000u;
    dt.minute = static_cast<int>(t / 600000u);
    t %= 600000u;
    dt.second = static_cast<int>(t / 10000u);
    dt.fraction = static_cast<int>(t % 10000u);
    return dt;
}

}  // namespace ledra::db
