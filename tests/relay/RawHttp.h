#pragma once
// A plain-socket HTTP/1.1 caller for the relay: sends request bytes exactly
// as given (odd request targets, broken bodies) and reads one answer.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace relaytest {

struct RawReply {
    int status = 0;  // 0 when no answer could be read
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string header(const std::string& name) const;  // case-insensitive, "" when absent
    bool hasHeader(const std::string& name) const;
};

class RawConnection {
  public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    void shutdownWrite();
    // One answer, its body by Content-Length; waits at most timeoutMs.
    RawReply read(int timeoutMs = 10000);
    // True when the peer closes (or resets) the connection within timeoutMs
    // and sends nothing more before that.
    bool closedByPeer(int timeoutMs);
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
    std::string pending_;
};

// One request on a fresh connection.
RawReply Exchange(int port, const std::string& requestBytes, int timeoutMs = 10000);

// "METHOD target HTTP/1.1" with Host, the given headers, and Content-Length
// when a body is given.
std::string BuildRequest(const std::string& method, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::optional<std::string>& body = std::nullopt);

}  // namespace relaytest
