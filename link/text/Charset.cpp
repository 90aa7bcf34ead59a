/*
 * Turns a response body into UTF-8 text. DecodeText tries byte-order marks first and skips the
 * mark it finds; without one it takes the name that CharsetOf cuts from the Content-Type value,
 * folds it to lower case and picks a decoder. UTF-8 and UTF-16 are handled by the Utf helpers,
 * other names go to Win32Api::FromCharset.
 */
#include "text/Charset.h"

#include "platform/Win32Api_System.h"
#include "text/Ascii.h"
#include "text/Utf.h"

namespace lol {

namespace {

std::string FromUtf16(const std::uint8_t* p, std::size_t n, bool bigEndian) {
    std::string out = lol::Utf16BytesToUtf8(p, n, bigEndian);
    // An odd last byte is half a unit that the conversion drops, so 5 bytes give two units and
    // then U+FFFD.
    if (n % 2) lol::AppendUtf8(out, 0xFFFD);
    return out;
}

}  // namespace

std::string CharsetOf(const char* contentType) {
    if (!contentType) return {};
    std::string ct = contentType;
    std::string lower = AsciiLower(ct);
    std::size_t pos = 0;
    while ((pos = lower.find("charset", pos)) != std::string::npos) {
        std::size_t i = pos + 7;
        bool atParam =
            pos > 0 && (lower[pos - 1] == ';' || lower[pos - 1] == ' ' || lower[pos - 1] == '\t');
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
        // A hit inside a longer word such as "xcharset", or one without "=", is no parameter; the
        // search goes on behind it.
        if (!atParam || i >= lower.size() || lower[i] != '=') {
            pos += 7;
            continue;
        }
        ++i;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
        std::string value;
        // Folding keeps byte positions, so i, found in lower, also indexes ct, whose case is kept.
        if (i < ct.size() && ct[i] == '"') {
            auto close = ct.find('"', i + 1);
            value =
                ct.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        } else {
            auto stop = ct.find_first_of("; \t", i);
            value = ct.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
        }
        return value;
    }
    return {};
}

// The body as text: a byte-order mark decides first, then the charset that
// the response names, else UTF-8. An unknown charset reads as UTF-8.
std::string DecodeText(const std::vector<std::uint8_t>& body, const char* contentType) {
    const std::uint8_t* p = body.data();
    std::size_t n = body.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return ValidUtf8(p + 3, n - 3);
    // These bytes also start with the UTF-16LE mark FF FE, so this test must come before that one.
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
        return Win32Api::FromCharset(p + 4, n - 4, "UTF-32LE").value_or(std::string());
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return FromUtf16(p + 2, n - 2, false);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return FromUtf16(p + 2, n - 2, true);

    std::string charset = AsciiLower(CharsetOf(contentType));
    if (charset.empty() || charset == "utf-8" || charset == "utf8") return ValidUtf8(p, n);
    if (charset == "utf-16" || charset == "utf-16le" || charset == "unicode")
        return FromUtf16(p, n, false);
    if (charset == "utf-16be" || charset == "unicodefffe") return FromUtf16(p, n, true);
    if (charset == "utf-32") charset = "UTF-32LE";
    if (auto text = Win32Api::FromCharset(p, n, charset)) return *text;
    return ValidUtf8(p, n);
}

}  // namespace lol
