#include "LookupPool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace LCUAPI::support {
namespace {

// Threads start when jobs wait and end after a while without work, so an
// idle program holds none.
constexpr auto kIdleEnd = std::chrono::seconds(10);

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    int threads = 0;
    int idle = 0;
};

// Never destroyed: a thread still busy at exit must not find it gone.
Pool& State() {
    static Pool* pool = new Pool;
    return *pool;
}

void Work() {
    Pool& pool = State();
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        while (pool.jobs.empty()) {
            ++pool.idle;
            const bool woken =
                pool.wake.wait_for(lock, kIdleEnd, [&] { return !pool.jobs.empty(); });
            --pool.idle;
            if (!woken) {
                --pool.threads;
                return;
            }
        }
        std::function<void()> job = std::move(pool.jobs.front());
        pool.jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job's own error is its caller's business; the thread goes on.
        }
        job = nullptr;
        lock.lock();
    }
}

}  // namespace

void LookupPool::Post(std::function<void()> job) {
    Add(std::move(job), false);
}

void LookupPool::PostFirst(std::function<void()> job) {
    Add(std::move(job), true);
}

void LookupPool::Add(std::function<void()> job, bool first) {
    Pool& pool = State();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (first)
            pool.jobs.push_front(std::move(job));
        else
            pool.jobs.push_back(std::move(job));
        // Jobs beyond the idle threads get a new thread while there is room.
        if (static_cast<int>(pool.jobs.size()) > pool.idle && pool.threads < kMaxInFlight) {
            try {
                std::thread(Work).detach();
                ++pool.threads;
            } catch (...) {
                // No thread now: the running ones take the job.
            }
        }
        pool.wake.notify_one();
        if (pool.threads > 0) return;
    }
    // Not one thread could be started: this caller works the queue itself.
    Pool& p = pool;
    std::unique_lock<std::mutex> lock(p.mutex);
    while (!p.jobs.empty()) {
        std::function<void()> next = std::move(p.jobs.front());
        p.jobs.pop_front();
        lock.unlock();
        try {
            next();
        } catch (...) {
        }
        lock.lock();
    }
}

}  // namespace LCUAPI::support
