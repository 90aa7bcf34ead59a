// Small helpers shared by the client operations' sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/Types.h"

namespace LCUAPI::support {

// The literal tests on answers ("RPC_ERROR", "actions", ...) are plain,
// case-sensitive substring searches.
inline bool Contains(const std::string& text, std::string_view literal) {
    return text.find(literal) != std::string::npos;
}

// Fields may be declared optional or plain; both read the same here.
template <class T>
const T* Get(const std::optional<T>& value) {
    return value ? &*value : nullptr;
}
template <class T>
const T* Get(const T& value) {
    return &value;
}

inline std::string TextOf(const lol::Text& text) {
    return text.value_or(std::string());
}

}  // namespace LCUAPI::support
