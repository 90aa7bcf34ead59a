// A response body as UTF-8 text, by its byte-order mark or its charset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lol {

// The charset parameter of a Content-Type value as written; empty when it
// names none (or contentType is null).
std::string CharsetOf(const char* contentType);

// The body as text: a byte-order mark decides first, then the charset that
// the response names, else UTF-8. An unknown charset reads as UTF-8. The
// result is always valid UTF-8.
std::string DecodeText(const std::vector<std::uint8_t>& body, const char* contentType);

}  // namespace lol
