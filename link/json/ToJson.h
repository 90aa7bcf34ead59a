// The one typed JSON read and write of the link.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/Record.h"

namespace LOL_JSON {

// The typed read: none for empty text, null, malformed JSON, trailing text
// or any value that does not fit its field.
template <class T>
std::optional<T> ToJson(std::string_view input) {
    if (input.empty()) return std::nullopt;
    auto j = lol::JValue::Parse(input);
    if (!j || j->isNull()) return std::nullopt;
    try {
        T t{};
        lol::json::ReadValue(t, *j);
        return t;
    } catch (const lol::json::ReadError&) {
        return std::nullopt;
    }
}

// The untyped read.
std::optional<lol::JValue> ToJson(std::string_view input);

// Compact JSON in declaration order; "{}" when writing fails.
template <class T>
std::string ToJsonString(const T& input) {
    try {
        std::string out;
        lol::json::WriteValue(out, input);
        return out;
    } catch (...) {
        return "{}";
    }
}

}  // namespace LOL_JSON
