// Every request of Tolvane leaves here: the client channel through the
// relay, and the web road to absolute addresses. Nothing raises: a failed
// request gives the empty text and no bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/ToJson.h"

namespace LOL_HTTP {

struct HttpResult {
    std::string text;
    std::vector<std::uint8_t> bytes;
};

// Starts the relay (again when the last one has ended), sets the channel
// values and sends the port request in the background without waiting for
// it; the port request of a just started relay waits for it to listen.
void InitHttp(const std::string& port, const std::string& token);

// True once the relay this run started accepts connections, waiting up to
// timeoutMs; false at once when no relay was started or it has ended.
bool WaitForRelay(int timeoutMs);
// True once every port request sent so far has had its answer (or failed),
// waiting up to timeoutMs: later requests then reach the client's port.
bool WaitForPortRequest(int timeoutMs);
// Whether the relay this run started has ended since (it is reaped then);
// the next InitHttp starts a new one.
bool RelayEnded();

HttpResult Http(const std::string& path, const std::string& method, const std::string& body);
HttpResult Http_(const std::string& url, const std::string& method, const std::string& body);

HttpResult LOL_GET(const std::string& path);
HttpResult LOL_DELETE(const std::string& path);
HttpResult LOL_POST(const std::string& path, const std::string& text);
HttpResult LOL_PATCH(const std::string& path, const std::string& text);
HttpResult HTTP_GET(const std::string& url);

template <lol::json::Record T>
HttpResult LOL_POST(const std::string& path, const T& object) {
    return LOL_POST(path, LOL_JSON::ToJsonString(object));
}
template <lol::json::Record T>
HttpResult LOL_PATCH(const std::string& path, const T& object) {
    return LOL_PATCH(path, LOL_JSON::ToJsonString(object));
}

// The channel values, as the last InitHttp set them (empty before).
std::string host_Port();
std::string authorization();
// Counts the initialisations: what was learnt from the client under one
// value (cached answers) is stale under the next.
std::uint64_t Session();
// The id of the relay process this run started; none before.
std::optional<std::int32_t> process();

}  // namespace LOL_HTTP
