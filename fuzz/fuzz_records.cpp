// Every answer the program parses, read into each root record family: no
// input may crash, leak or hang the reader, and the generic value it builds
// must write back to text that reads as the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "LOL_JSON.h"
#include "records/Records.h"

namespace {

template <class T>
void ReadAs(const lol::JValue& value) {
    try {
        T record{};
        lol::json::ReadValue(record, value);
        (void)LOL_JSON::ToJsonString(record);
    } catch (const lol::json::ReadError&) {
    }
}

template <class... T>
void ReadAsEach(const lol::JValue& value) {
    (ReadAs<T>(value), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = LOL_JSON::ToJson(text);
    if (!value) return 0;
    auto again = lol::JValue::Parse(value->Dump());
    if (!again || !(*again == *value)) std::abort();

    ReadAsEach<SessionRootobject, DLDsessionRootobject, HeroRootobject, LOL1::HistoryRootobject,
               AllgamedataRootobject, match::MatchRootobject, GradeRootobject, PlayerInfo,
               SummonersRootobject, PlayerRootobject, PlayerInfoRootobject,
               std::vector<ConversationsRootobject>, std::vector<Messages>, CurrentObject,
               std::vector<CurrentObject>, CurrentObjectlist, summaries, Runes_Rootobject,
               Rune_Pages, Hero_ListRootobject, Runeobject, summonerskillRootobject, Config>(
        *value);
    // The whole typed read once, as the operations call it.
    (void)LOL_JSON::ToJson<SessionRootobject>(text);
    return 0;
}
