/*
 * Reads, deletes and posts the client's rune pages and posts chat messages, all through LOL_HTTP.
 * Replacing a page runs step by step on the calling thread: the current page decides which page is
 * deleted, and the new one is posted last. A chat message is built on the calling thread too, but
 * its request is handed to the background.
 */
#include "LCUAPI_Runes.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "LOL_HTTP.h"
#include "LOL_JSON.h"
#include "core/Executor.h"
#include "core/LinkError.h"
#include "records/Records.h"

namespace LCUAPI {

std::string LOL_Getcurrentpage() {
    return LOL_HTTP::LOL_GET("/lol-perks/v1/currentpage").text;
}

std::string LOL_GetcurrentpageALL() {
    return LOL_HTTP::LOL_GET("/lol-perks/v1/pages").text;
}

std::string LOL_Deletecurrentpage(std::int32_t id) {
    return LOL_HTTP::LOL_DELETE("/lol-perks/v1/pages/" + std::to_string(id)).text;
}

std::string LOL_Setcurrentpage(const CurrentObject& current) {
    const auto page = LOL_JSON::ToJson<CurrentObject>(LOL_Getcurrentpage());
    if (!page) throw LinkError("LOL_Setcurrentpage: the current page does not read");
    if (page->isDeletable) {
        LOL_Deletecurrentpage(page->id);
    } else {
        // The list is fetched only when the current page must stay. With isDeletable false, true,
        // true, just the second page goes; with none deletable, nothing is deleted and the post is
        // still made.
        const auto pages = LOL_JSON::ToJson<std::vector<CurrentObject>>(LOL_GetcurrentpageALL());
        if (!pages) throw LinkError("LOL_Setcurrentpage: the page list does not read");
        for (const CurrentObject& p : *pages) {
            if (p.isDeletable) {
                LOL_Deletecurrentpage(p.id);
                break;
            }
        }
    }
    return LOL_HTTP::LOL_POST("/lol-perks/v1/pages", current).text;
}

std::string ChatTimestamp(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // Flooring also holds before 1970. 90061 seconds after the epoch is day 1 with 3661 seconds
    // left, giving 1970-01-02T01:01:01Z.
    const auto seconds = floor<std::chrono::seconds>(now);
    const auto date = floor<days>(seconds);
    const year_month_day ymd{date};
    const hh_mm_ss time{seconds - date};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

ChatMessageBody MakeChatMessageBody(const lol::Text& SummonerId, const lol::Text& data,
                                    std::chrono::system_clock::time_point now) {
    ChatMessageBody body;
    body.type = "chat";
    body.fromId = SummonerId;
    body.fromSummonerId = SummonerId;
    body.isHistorical = false;
    body.timestamp = ChatTimestamp(now);
    body.body = data;
    return body;
}

void LOL_SendMessage(const lol::Text& Fid, const lol::Text& SummonerId, const lol::Text& data) {
    std::string path = "/lol-chat/v1/conversations/" + Fid.value_or("") + "/messages";
    // Stamped here, so the message carries the time of the call, however late the post runs.
    ChatMessageBody body = MakeChatMessageBody(SummonerId, data, std::chrono::system_clock::now());
    lol::RunAsync(
        [path = std::move(path), body = std::move(body)] { LOL_HTTP::LOL_POST(path, body); });
}

}  // namespace LCUAPI
