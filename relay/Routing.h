#pragma once
// What the relay does with one whole request: answer it at once (the port
// route, the trailing-slash redirect, a target that would leave the client's
// address, no port yet) or forward it.
#include <atomic>
#include <string>
#include <string_view>

#include "RequestReader.h"

namespace relay {

// The request as it goes to the game client.
struct Outbound {
    std::string method;
    int port = 0;        // the game client's
    std::string url;     // https://127.0.0.1:<port> + the target as received
    HeaderList headers;  // the caller's, less those of its connection
    std::string body;
    bool hasBody = false;
};

struct Decision {
    bool forward = false;
    std::string answer;  // the whole answer on the wire, when not forwarded
    Outbound outbound;
};

// The target as received: the url after its origin.
std::string_view TargetOf(const Outbound& request);
// Header names compare without case.
bool SameName(std::string_view a, std::string_view b);
bool HasHeader(const Outbound& request, std::string_view name);
// Methods whose request says "Content-Length: 0" when it has no body, as
// HTTP clients do; a server would otherwise wait for the close.
bool CarriesContent(std::string_view method);

// `clientPort` is the port route's state; 0 until the first port request.
Decision Route(Request&& request, std::atomic<int>& clientPort);

// The head of an answer to a forward (always 404, application/octet-stream);
// a negative length announces a chunked body.
std::string ForwardHead(long long length, bool close);
// A whole answer to a forward.
std::string ForwardAnswer(std::string_view body, bool close);
// A refused request's answer; the connection closes after it.
std::string Refusal(int status);

}  // namespace relay
