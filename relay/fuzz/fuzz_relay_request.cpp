// libFuzzer target: the relay's reading and routing of caller bytes, up to
// the request it would forward (no network). Checks that whatever comes in,
// a forward only ever goes to the loopback client with clean headers.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RequestReader.h"
#include "Routing.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

bool Clean(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

void CheckForward(const relay::Outbound& out, int port) {
    std::string origin = "https://127.0.0.1:" + std::to_string(port) + "/";
    Require(out.url.compare(0, origin.size(), origin) == 0);
    Require(out.url.size() == origin.size() || out.url[origin.size()] != '/');
    for (const auto& [name, value] : out.headers) {
        Require(!name.empty() && Clean(name) && Clean(value));
        Require(name.find(':') == std::string::npos);
        for (std::string_view hop : {"host", "content-length", "transfer-encoding", "connection"}) {
            bool same = name.size() == hop.size();
            for (size_t i = 0; same && i < hop.size(); ++i) same = (name[i] | 0x20) == hop[i];
            Require(!same);
        }
    }
    Require(out.hasBody == !out.body.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks how the bytes arrive: in reads of 1 to 256 bytes.
    size_t step = size > 0 ? static_cast<size_t>(data[0]) + 1 : 1;
    const char* bytes = reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0);
    size_t left = size > 0 ? size - 1 : 0;

    std::atomic<int> port{8443};
    relay::RequestReader reader;
    std::string buffer;
    size_t offset = 0;
    for (int requests = 0; requests < 64;) {
        size_t used = 0;
        auto status = reader.Feed(buffer.data(), buffer.size(), used);
        Require(used <= buffer.size());
        buffer.erase(0, used);
        if (status == relay::RequestReader::Status::Refused) {
            int code = reader.Refusal();
            Require(code == 400 || code == 403 || code == 413);
            Require(relay::Refusal(code).compare(0, 9, "HTTP/1.1 ") == 0);
            return 0;
        }
        if (status == relay::RequestReader::Status::NeedMore) {
            if (offset >= left) {
                // The caller stops sending: a body cut short goes on without it.
                if (reader.HeadDone()) {
                    relay::Decision d = relay::Route(reader.Take(false), port);
                    if (d.forward) CheckForward(d.outbound, port.load());
                }
                return 0;
            }
            size_t n = std::min(step, left - offset);
            buffer.append(bytes + offset, n);
            offset += n;
            continue;
        }
        ++requests;
        int before = port.load();
        relay::Request request = reader.Take();
        bool keepAlive = request.keepAlive;
        relay::Decision d = relay::Route(std::move(request), port);
        if (d.forward) {
            Require(port.load() == before);
            CheckForward(d.outbound, before);
        } else {
            Require(d.answer.compare(0, 9, "HTTP/1.1 ") == 0);
            Require(d.answer.find("\r\n\r\n") != std::string::npos);
        }
        if (!keepAlive) return 0;
        reader.Reset();
    }
    return 0;
}
