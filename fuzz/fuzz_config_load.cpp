// The settings file's text as the start-up load reads it: nothing may crash
// the read, and whatever it accepts must be written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "LOL_JSON.h"
#include "config/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = lol::ReadConfigText(text);
    if (!config) return 0;
    auto again = lol::ReadConfigText(LOL_JSON::ToJsonString(*config));
    if (!again || !(*again == *config)) std::abort();
    return 0;
}
