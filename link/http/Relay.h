// The relay (Proxy/Portrelay beside the working directory): started once
// per run, checked for listening. Its id and the check are public in
// LOL_HTTP.h.
#pragma once

#include <string>

namespace LOL_HTTP {

// The port the relay listens on, on this machine.
inline constexpr const char* RelayPort = "8681";

// Starts the relay unless this run already has one running (one that has
// ended is reaped and replaced); a failed start is logged and tried again
// at the next call. True when it started one now.
bool StartRelay(const std::string& port);

}  // namespace LOL_HTTP
