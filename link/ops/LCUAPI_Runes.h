// Rune pages and chat messages: the operations that write into the client.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "json/Record.h"
#include "records/Records.h"

// The body of a chat post; the key order is the order the client is sent.
#define CHAT_MESSAGE_BODY_FIELDS(F, K, N) \
    F(lol::Text, type)                    \
    F(lol::Text, fromId)                  \
    F(lol::Text, fromSummonerId)          \
    F(bool, isHistorical)                 \
    F(lol::Text, timestamp)               \
    F(lol::Text, body)
LOL_RECORD(ChatMessageBody, CHAT_MESSAGE_BODY_FIELDS)

namespace LCUAPI {

// The client's answers, unchanged.
std::string LOL_Getcurrentpage();
std::string LOL_GetcurrentpageALL();
std::string LOL_Deletecurrentpage(std::int32_t id);
// Makes room (deletes the current page when it may, else the first deletable
// one) and posts current; the POST's answer. Raises LinkError when the current
// page, or the page list it needs, does not read.
std::string LOL_Setcurrentpage(const CurrentObject& current);

// Posts data into conversation Fid; returns at once, the post runs in the
// background (lol::RunAsync) and its answer is dropped.
void LOL_SendMessage(const lol::Text& Fid, const lol::Text& SummonerId, const lol::Text& data);

// The chat body as LOL_SendMessage sends it, stamped with now.
ChatMessageBody MakeChatMessageBody(const lol::Text& SummonerId, const lol::Text& data,
                                    std::chrono::system_clock::time_point now);
// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
std::string ChatTimestamp(std::chrono::system_clock::time_point now);

}  // namespace LCUAPI
