// Finding the game client and cutting its port and token out of its
// command line.
#pragma once

#include <string>
#include <string_view>

namespace LCUAPI {

// Reads the first "LeagueClientUx" process's command line and, when there
// is one, initialises the HTTP channel with its port and token.
void lockfileInit();

// The command line of the first process named name (exact, case-sensitive),
// or the empty text.
std::string GetCommandLines(std::string_view name);

// The shortest text after the first start marker that ends before the next
// end marker, line breaks included; empty when there is none. The markers
// are regular-expression syntax (inserted as they are); a marker that does
// not form a valid expression raises LinkError.
std::string GetValue(std::string_view text, std::string_view start, std::string_view end);

}  // namespace LCUAPI
