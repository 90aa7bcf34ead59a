#pragma once
// What the relay allows one caller, so that no caller can starve the others
// or the port route.
#include <chrono>
#include <cstddef>

namespace relay {

constexpr std::size_t kHeadLimit = 64 * 1024;
constexpr std::size_t kBodyLimit = 16 * 1024 * 1024;
// A request head must arrive whole within this time of its first byte.
constexpr std::chrono::seconds kHeadDeadline{10};
// A kept-alive connection with no request coming, or a body or answer that
// makes no progress, is closed after this.
constexpr std::chrono::seconds kIdleClose{30};
constexpr long kUpstreamConnectMs = 3000;   // TCP connect and TLS handshake
constexpr long kUpstreamAnswerMs = 120000;  // the channel's longest wait
// Connections beyond this are closed as they are accepted.
constexpr int kMaxConnections = 4096;
// Answers up to this size go out whole with their length; larger ones are
// streamed, and the upstream is paused while this much waits for the caller.
constexpr std::size_t kStreamFrom = 1024 * 1024;

}  // namespace relay
