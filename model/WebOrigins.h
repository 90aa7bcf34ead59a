// The two web hosts the champion panel talks to: the statistics site and
// the host of the rune icons. Real public addresses by default; an
// environment variable may point either elsewhere (a mirror, a test site).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace WebOrigins {

// Scheme and host (and port) of the statistics site, without a slash at the
// end: TOLVANE_STATS_ORIGIN when it holds a usable origin, else the default.
std::string StatsOrigin();
// The same for the rune-icon host: TOLVANE_ICON_HOST, else the default.
std::string IconHost();

// The origins used when nothing else is set.
inline constexpr const char* kDefaultStatsOrigin = "https://www.op.gg";
inline constexpr const char* kDefaultIconHost = "https://game.gtimg.cn";

// text as an origin "http(s)://host[:port]"; none when it is anything else
// (another scheme, user info, a path, a query, a fragment, no host).
std::optional<std::string> SafeOrigin(std::string_view text);

// An icon address of the rune table on the default host moved onto the
// configured one; any other address unchanged.
std::string RebaseIcon(std::string_view address);

}  // namespace WebOrigins
