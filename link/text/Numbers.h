// Numbers as the views and chat texts show them.
#pragma once

#include <string>

namespace lol {

// The shortest decimal text that reads back as the same single-precision
// value, with "." as separator: 0.6f * 100 -> "60.000004", 100 -> "100",
// 3.5 -> "3.5". Exponents from 15 up and below -5 are written "1E+15",
// "1E-06"; "NaN", "Infinity" and "-Infinity" for the others.
std::string ShortestText(float value);

}  // namespace lol
