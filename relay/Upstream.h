#pragma once
// The outbound side: forwards to the game client's HTTPS API over libcurl's
// multi interface, driven by the event loop of the connections it serves, so
// that a hung client holds up only the transfers sent to it.
#include <curl/curl.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Routing.h"

namespace relay {

class Upstream;

// One forward in flight. The connection that started it takes the answer's
// bytes as they come; the upstream waits while too many are untaken.
class Transfer : public std::enable_shared_from_this<Transfer> {
  public:
    struct Progress {
        std::string bytes;      // the answer's body bytes since the last take
        long long length = -1;  // the announced body length, -1 when unknown
        bool done = false;
        bool ok = false;
        std::string error;
    };
    // Takes what has come; `streaming` asks to be told of every later byte
    // (otherwise only of the end, or of a body too large to hold whole).
    Progress Take(bool streaming);

  private:
    friend class Upstream;
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    void Tell();  // under mutex_, from inside libcurl

    Upstream* owner_ = nullptr;
    void* easy_ = nullptr;
    void* headerList_ = nullptr;
    Outbound request_;
    char errorText_[256] = {};
    std::function<void(bool)> notify_;
    bool headEnded_ = false;  // the final answer's head came whole

    std::mutex mutex_;
    std::string bytes_;
    long long length_ = -1;
    bool done_ = false, ok_ = false, paused_ = false, streaming_ = false, told_ = false;
    std::string error_;
};

class Upstream {
  public:
    // Runs its transfers on `loop`'s thread; every call is made there too.
    explicit Upstream(boost::asio::io_context& loop);
    ~Upstream() = delete;  // lives as long as the process
    static void GlobalInit();

    // Starts a forward; `notify` is called when there is something to take,
    // until the transfer is done: with true from inside libcurl (where the
    // transfer must not be touched), with false where it may be.
    std::shared_ptr<Transfer> Start(Outbound request, std::function<void(bool)> notify);
    // Lets a transfer just started go out, once its caller holds it.
    void Kick();
    // The connection has taken a paused transfer's bytes.
    void Resume(const std::shared_ptr<Transfer>& transfer);

  private:
    struct Watch;
    static int OnSocket(CURL* easy, curl_socket_t fd, int what, void* self, void* socketData);
    static int OnTimer(CURLM* multi, long timeoutMs, void* self);
    static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int CloseSocket(void* self, curl_socket_t fd);
    void Arm(const std::shared_ptr<Watch>& watch);
    void Act(curl_socket_t fd, int events);
    bool starting_ = false;
    void Finish(Transfer* transfer, int code);

    boost::asio::io_context& loop_;
    boost::asio::steady_timer timer_;
    bool kick_ = false, kickPosted_ = false;
    void* multi_ = nullptr;
    std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches_;
    std::vector<std::shared_ptr<Transfer>> active_;
    std::vector<void*> idleHandles_;
};

}  // namespace relay
