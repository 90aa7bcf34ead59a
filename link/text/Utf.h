// UTF-8 and UTF-16 conversions shared by the link. Malformed input and
// lone surrogates become U+FFFD, so every result is valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lol {

void AppendUtf8(std::string& out, char32_t codePoint);
// Bytes taken as UTF-8, every malformed, overlong or surrogate sequence
// replaced by U+FFFD (one per byte that does not fit).
std::string ValidUtf8(const std::uint8_t* bytes, std::size_t size);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-16 code units stored as bytes; stops at a NUL unit when asked.
std::string Utf16BytesToUtf8(const std::uint8_t* bytes, std::size_t size, bool bigEndian,
                             bool stopAtNul = false);

}  // namespace lol
