#pragma once
// One forward in flight, between the caller's connection that takes the
// answer's bytes and the road that brings them from the game client. The
// road holds back while too many bytes are untaken.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Routing.h"

namespace relay {

class Transfer : public std::enable_shared_from_this<Transfer> {
  public:
    struct Progress {
        std::string bytes;      // the answer's body bytes since the last take
        long long length = -1;  // the announced body length, -1 when unknown
        bool done = false;
        bool ok = false;
        std::string error;
    };

    // `notify` is called when there is something to take, until the
    // transfer is done: with true where the transfer must not be touched
    // (the caller posts), with false where it may be.
    Transfer(Outbound request, std::function<void(bool)> notify);

    // The caller's side. Takes what has come; `streaming` asks to be told of
    // every later byte (otherwise only of the end, or of a body too large to
    // hold whole).
    Progress Take(bool streaming);

    // The road's side.
    const Outbound& Request() const { return request_; }
    void Announce(long long length);
    // Too many untaken bytes: the road stops reading until `resume` runs.
    bool Full();
    void Pause(std::function<void()> resume);
    void Append(const char* data, std::size_t size);
    // Ends the transfer; the bytes of a failed one are dropped.
    void End(bool ok, std::string error);

  private:
    void Tell();  // under mutex_

    Outbound request_;
    std::function<void(bool)> notify_;
    std::function<void()> resume_;

    std::mutex mutex_;
    std::string bytes_;
    long long length_ = -1;
    bool done_ = false, ok_ = false, streaming_ = false, told_ = false;
    std::string error_;
};

}  // namespace relay
