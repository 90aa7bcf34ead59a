// GetValue over any text with the markers the program uses and a few that
// use expression syntax. For plain markers the value must be what a plain
// search gives: the shortest run after the first start marker up to the
// next end marker.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/LinkError.h"
#include "ops/LCUAPI_Discovery.h"

namespace {

struct Markers {
    const char* start;
    const char* end;
    bool plain;
};

constexpr Markers kMarkers[] = {
    {"--app-port=", "\"", true},
    {"--remoting-auth-token=", "\"", true},
    {"a", "b", true},
    {"=", "=", true},
    {"<td>", "</td>", true},
    {"\\d+=", "\\s", false},
    {"(x|yy)", "z", false},
    {"--[a-z-]+=", "\"|$", false},
};

std::string PlainValue(std::string_view text, std::string_view start, std::string_view end) {
    auto s = text.find(start);
    if (s == std::string_view::npos) return {};
    s += start.size();
    auto e = text.find(end, s);
    if (e == std::string_view::npos) return {};
    return std::string(text.substr(s, e - s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Markers& m = kMarkers[data[0] % (sizeof kMarkers / sizeof kMarkers[0])];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string value;
    try {
        value = LCUAPI::GetValue(text, m.start, m.end);
    } catch (const LinkError&) {
        return 0;
    }
    // The engine reads the text as UTF-8; compare where it is plain ASCII.
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (m.plain && ascii && value != PlainValue(text, m.start, m.end)) std::abort();
    return 0;
}
