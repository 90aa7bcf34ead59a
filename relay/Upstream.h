#pragma once
// The outbound side: forwards to the game client's HTTPS API over libcurl's
// multi interface, on a thread of its own, so that a hung client holds up
// only the transfers sent to it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    void Tell();  // under mutex_

    Upstream* owner_ = nullptr;
    void* easy_ = nullptr;
    void* headerList_ = nullptr;
    Outbound request_;
    char errorText_[256] = {};
    std::function<void()> notify_;
    bool headEnded_ = false;  // the final answer's head came whole

    std::mutex mutex_;
    std::string bytes_;
    long long length_ = -1;
    bool done_ = false, ok_ = false, paused_ = false, streaming_ = false, told_ = false;
    std::string error_;
};

class Upstream {
  public:
    Upstream();
    ~Upstream() = delete;  // lives as long as the process
    static void GlobalInit();

    // Starts a forward; `notify` is called (on the upstream's thread) when
    // there is something to take, until the transfer is done.
    std::shared_ptr<Transfer> Start(Outbound request, std::function<void()> notify);
    // The connection has taken a paused transfer's bytes.
    void Resume(const std::shared_ptr<Transfer>& transfer);

  private:
    void Run();
    void Begin(const std::shared_ptr<Transfer>& transfer);
    void Finish(Transfer* transfer, int code);

    void* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Transfer>> starting_;
    std::vector<std::shared_ptr<Transfer>> resuming_;
    std::vector<std::shared_ptr<Transfer>> active_;
    std::vector<void*> idleHandles_;
    std::thread thread_;
};

}  // namespace relay
