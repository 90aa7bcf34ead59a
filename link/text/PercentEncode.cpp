/*
 * Escapes text byte by byte, so one non-ASCII character in UTF-8 becomes several escapes: C3 A9
 * turns into %C3%A9 or, with lowerHex, %c3%a9.
 */
#include "text/PercentEncode.h"

namespace lol {

std::string PercentEncode(std::string_view text, const PercentStyle& style) {
    const char* hex = style.lowerHex ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != 0 && style.keep.find(static_cast<char>(c)) != std::string_view::npos);
        if (keep) {
            out += static_cast<char>(c);
        } else if (c == ' ' && style.spaceAsPlus) {
            // Reached only when keep has no blank, since keep is tested first.
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace lol
