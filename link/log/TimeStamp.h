// Time stamps as the log and the run's identifier write them.
#pragma once

#include <string>

namespace LOL_JSON {

// Local wall-clock seconds since 1970-01-01 counted as if local time were UTC.
std::string GetTimeStamp();
// The same for a given wall-clock reading: halves go to the even neighbour.
std::string TimeStampFromWallClock(double seconds);

}  // namespace LOL_JSON
