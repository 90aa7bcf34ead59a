#include "log/TimeStamp.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "platform/Win32Api_System.h"

namespace LOL_JSON {

std::string TimeStampFromWallClock(double seconds) {
    // nearbyint rounds to nearest, halves to even, under the default mode.
    return std::to_string(static_cast<std::int64_t>(std::nearbyint(seconds)));
}

std::string GetTimeStamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    double frac = duration<double>(now - system_clock::from_time_t(t)).count();
    // The local calendar reading taken as if it were UTC.
    const std::tm local = Win32Api::LocalTime(t);
    const sys_days date = year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday;
    const auto wall = date.time_since_epoch() + hours(local.tm_hour) + minutes(local.tm_min) +
                      seconds(local.tm_sec);
    return TimeStampFromWallClock(static_cast<double>(duration_cast<seconds>(wall).count()) + frac);
}

}  // namespace LOL_JSON
