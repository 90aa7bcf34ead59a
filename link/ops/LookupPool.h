// The few threads that run the record query's requests. A client that
// answers slowly is never asked more than kMaxInFlight things at once: each
// thread makes one request at a time, and there are no more threads.
#pragma once

#include <functional>

namespace LCUAPI::support {

class LookupPool {
  public:
    static constexpr int kMaxInFlight = 16;

    // Runs job on one of the pool's threads; errors that escape it are
    // dropped. Jobs must not wait for other jobs: they go on through
    // callbacks instead.
    static void Post(std::function<void()> job);
    // Ahead of every job that waits: for the last link of a long chain,
    // which everything else of its player already waits for.
    static void PostFirst(std::function<void()> job);

  private:
    static void Add(std::function<void()> job, bool first);
};

}  // namespace LCUAPI::support
