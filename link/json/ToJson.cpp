/*
 * Parses text into an untyped value, with JSON null treated like malformed input.
 */
#include "json/ToJson.h"

namespace LOL_JSON {

std::optional<lol::JValue> ToJson(std::string_view input) {
    if (input.empty()) return std::nullopt;
    auto j = lol::JValue::Parse(input);
    if (!j || j->isNull()) return std::nullopt;
    return j;
}

}  // namespace LOL_JSON
