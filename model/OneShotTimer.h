// A one-shot timer whose callback runs on a thread of its own, off the UI
// thread: armed with a due time, it fires once and waits to be armed again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

class OneShotTimer {
  public:
    using Callback = std::function<void(QObject* state)>;

    // Armed at once when dueMs is given.
    OneShotTimer(Callback callback, QObject* state, std::optional<int> dueMs);
    ~OneShotTimer();  // stops it; a running callback is waited for
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    // (Re)arms the timer to fire once, dueMs from now; replaces any earlier due time.
    void Change(int dueMs);
    void Stop();

  private:
    void run();

    Callback callback_;
    QObject* state_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::chrono::steady_clock::time_point> due_;
    bool stopping_ = false;
    std::thread thread_;
};
