/*
 * Formats a float by taking its shortest round-trip digits from std::to_chars and then placing the
 * decimal point, zeros or exponent by its own rules, after NaN, infinities and zero are dealt
 * with.
 */
#include "text/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lol {

std::string ShortestText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero compares equal too, so it loses its sign.
    if (value == 0) return "0";
    // The shortest digits come from the scientific form; the layout is ours.
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc()) return "0";
    std::string text(buffer, end);
    std::string sign;
    if (text.front() == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    if (exponent >= 15 || exponent < -5) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        std::string power = std::to_string(std::abs(exponent));
        if (power.size() < 2) power = "0" + power;
        return out + (exponent < 0 ? "E-" : "E+") + power;
    }
    // 0.05 arrives as 5e-02: exponent -2 puts one zero before the digits, giving "0.05".
    if (exponent < 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // 1500 arrives as 1.5e+03: digits "15" and whole 4, so two zeros are appended; 12.5 has whole
    // 2 and is split after "12".
    if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace lol
