#pragma once
// The road for a game client that speaks h2: libcurl's multi interface,
// driven by the event loop of the connections it serves, so that a hung
// client holds up only the transfers sent to it.
#include <curl/curl.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Transfer.h"

namespace relay {

class CurlRoad {
  public:
    // Runs its transfers on `loop`'s thread; every call is made there too.
    explicit CurlRoad(boost::asio::io_context& loop);
    ~CurlRoad() = delete;  // lives as long as the process
    static void GlobalInit();

    // Sends the transfer's request (once Kick runs).
    void Start(const std::shared_ptr<Transfer>& transfer);
    // Lets the transfers just started go out, once their callers hold them.
    void Kick();

  private:
    struct Job;
    struct Watch;
    static size_t OnBody(char* data, size_t size, size_t count, void* job);
    static size_t OnHeader(char* data, size_t size, size_t count, void* job);
    static int OnSocket(CURL* easy, curl_socket_t fd, int what, void* self, void* socketData);
    static int OnTimer(CURLM* multi, long timeoutMs, void* self);
    static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int CloseSocket(void* self, curl_socket_t fd);
    void Arm(const std::shared_ptr<Watch>& watch);
    void Act(curl_socket_t fd, int events);
    bool starting_ = false;
    void Finish(Job* job, int code);
    void Resume(Job* job);

    boost::asio::io_context& loop_;
    boost::asio::steady_timer timer_;
    bool kick_ = false, kickPosted_ = false;
    void* multi_ = nullptr;
    std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches_;
    std::vector<std::unique_ptr<Job>> active_;
    std::vector<void*> idleHandles_;
};

}  // namespace relay
