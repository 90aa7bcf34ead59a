#include "json/Base64.h"

#include <openssl/evp.h>

namespace lol {

std::string Base64Encode(const std::uint8_t* data, std::size_t size) {
    // EVP_EncodeBlock writes the padded text and a NUL after it.
    std::string out((size + 2) / 3 * 4 + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    // Padding only as the last one or two characters; EVP_DecodeBlock counts
    // the padded bytes as output and leaves the check to the caller.
    const std::size_t pad = clean.ends_with("==") ? 2 : clean.ends_with('=') ? 1 : 0;
    if (clean.find('=') < clean.size() - pad) return std::nullopt;
    std::vector<std::uint8_t> out(clean.size() / 4 * 3 + 1);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

}  // namespace lol
