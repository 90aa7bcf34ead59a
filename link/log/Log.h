// This run's log file: one line per call, CR LF after each.
#pragma once

#include <string>
#include <string_view>

namespace LOL_JSON {

// Appends data and CR LF to this run's log file; raises LinkError when the
// file cannot be written. Safe from many threads: every line lands whole.
void Log(std::string_view data = {});
// The same where a failed write must not stop the caller: it is dropped.
void LogQuietly(std::string_view data);

// This run's identifier, fixed at first use.
const std::string& time_id();
// The log file's name: "日志_" + time_id().
std::string LogFileName();

}  // namespace LOL_JSON
