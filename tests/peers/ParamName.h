// Test names for parameters that are texts: ASCII letters and digits stay,
// every other byte becomes "_" and its two hex digits; the empty text is
// "empty". Distinct texts give distinct names.
#pragma once

#include <string>
#include <string_view>

namespace testpeers {

inline std::string ParamName(std::string_view text) {
    if (text.empty()) return "empty";
    static const char* hex = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += static_cast<char>(c);
        } else {
            name += '_';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name;
}

}  // namespace testpeers
