#include "Pool.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>

#include "link/core/Executor.h"

namespace Pool {

void Run(std::function<void()> job) {
    QThreadPool::globalInstance()->start([job = std::move(job)] {
        try {
            job();
        } catch (...) {
        }
    });
}

void Install() {
    // Most jobs wait on the network (3 s on the client channel); a small
    // pool would hold the polling pass behind picture loads.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::max(16, pool->maxThreadCount()));
    lol::SetExecutor([](std::function<void()> job) { Run(std::move(job)); });
}

bool WaitForDone(int timeoutMs) {
    return QThreadPool::globalInstance()->waitForDone(timeoutMs);
}

}  // namespace Pool
