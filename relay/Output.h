#pragma once
// The relay's printed lines (the program has no console; the lines are for
// whoever redirects its output).
#include <string_view>

namespace relay {

// One whole line on standard output, also when several threads print at once.
void PrintLine(std::string_view line);

}  // namespace relay
