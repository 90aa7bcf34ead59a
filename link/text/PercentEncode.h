// Percent-encoding of text for URLs: ASCII letters and digits stay, and so
// does every character of keep; the rest become %XX.
#pragma once

#include <string>
#include <string_view>

namespace lol {

struct PercentStyle {
    std::string_view keep;
    // A blank as "+" (form encoding) instead of "%20".
    bool spaceAsPlus = false;
    bool lowerHex = false;
};

// One path segment (RFC 3986 unreserved characters stay).
inline constexpr PercentStyle kPathSegment{"-._~", false, false};
// A query value as HTML forms encode it.
inline constexpr PercentStyle kFormValue{"-_.!*()", true, true};

std::string PercentEncode(std::string_view text, const PercentStyle& style);

}  // namespace lol
