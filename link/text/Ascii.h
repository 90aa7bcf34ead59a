// ASCII-only case folding, for protocol names (charsets, host names).
#pragma once

#include <string>

namespace lol {

inline std::string AsciiLower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace lol
