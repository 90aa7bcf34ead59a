/*
 * Converts between UTF-8 and UTF-16 and puts U+FFFD where input cannot be decoded. AppendUtf8
 * encodes single code points for ValidUtf8 and FromUnits. Utf8ToUtf16 first runs its input through
 * ValidUtf8, while both UTF-16 readers go through FromUnits, which sees the input as numbered code
 * units and need not know how they are stored.
 */
#include "text/Utf.h"

namespace lol {

// Encodes without checking: the caller must rule out surrogates and values above 0x10FFFF. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string ValidUtf8(const std::uint8_t* p, std::size_t n) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t b = p[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t len = b >= 0xF0 && b <= 0xF4  ? 4
                          : b >= 0xE0             ? 3
                          : b >= 0xC2 && b < 0xE0 ? 2
                                                  : 0;
        // A stray continuation byte or a sequence running past the end costs one U+FFFD, and
        // decoding resumes at the very next byte, so a good character behind it survives.
        if (len == 0 || i + len > n) {
            lol::AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = b & (0xFF >> (len + 1));
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The shape can be right and the value still wrong: E0 80 80 yields 0, which is overlong,
        // and ED A0 80 yields the surrogate D800. Only the lead byte is consumed, so each of these
        // gives three U+FFFD.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            lol::AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    // Made valid first, the decoding below needs no checks of its own.
    const std::string s =
        ValidUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give
            // DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

namespace {

template <class Unit>
std::string FromUnits(std::size_t count, Unit unit, bool stopAtNul) {
    std::string out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        char32_t u = unit(k);
        if (stopAtNul && u == 0) break;
        // k + 1 < count is tested before unit(k + 1) is read; a high surrogate in last place falls
        // to the U+FFFD branch.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < count && unit(k + 1) >= 0xDC00 &&
            unit(k + 1) <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
            ++k;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);  // a pair cut in half
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view s) {
    return FromUnits(
        s.size(), [&](std::size_t k) { return static_cast<char32_t>(s[k]); }, false);
}

std::string Utf16BytesToUtf8(const std::uint8_t* p, std::size_t size, bool bigEndian,
                             bool stopAtNul) {
    // size / 2 leaves out an odd last byte; a caller that cares about it must add its own mark.
    return FromUnits(
        size / 2,
        [&](std::size_t k) -> char32_t {
            return bigEndian ? (p[2 * k] << 8) | p[2 * k + 1] : p[2 * k] | (p[2 * k + 1] << 8);
        },
        stopAtNul);
}

}  // namespace lol
