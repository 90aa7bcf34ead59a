/*
 * Answers GET requests from a process-wide table keyed by path, so that askers share one request
 * and its result. The first asker of a path makes the request on its own thread; those who come
 * meanwhile leave a callback in the entry and return. The keep test then decides whether the entry
 * stays or is removed. One mutex guards the table and its entries, and it is released during
 * requests and callbacks.
 */
#include "SessionCache.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LCUAPI_Support.h"
#include "LOL_JSON.h"
#include "records/ChampionData.h"

namespace LCUAPI::support {
namespace {

using Callback = std::function<void(const SessionCache::Answer&)>;

// Without an answer, the entry stands for a request under way.
struct Entry {
    std::shared_ptr<const SessionCache::Answer> answer;  // set once kept
    std::vector<Callback> waiters;                       // while asked for
};

struct Cache {
    std::mutex mutex;
    std::uint64_t session = 0;
    std::unordered_map<std::string, std::shared_ptr<Entry>> entries;
};

// Never destroyed: a request still on its way at exit must find it.
Cache& State() {
    static Cache* cache = new Cache;
    return *cache;
}

void Deliver(const Callback& done, const SessionCache::Answer& answer) {
    try {
        done(answer);
    } catch (...) {
        // One asker's failure is not the others'.
    }
}

}  // namespace

void SessionCache::Fetch(const std::string& path, Keep keep,
                         std::function<void(const Answer&)> done) {
    Cache& cache = State();
    // Read before the request: an answer that arrives after a new session
    // began is handed out but not kept.
    const std::uint64_t session = LOL_HTTP::Session();
    std::shared_ptr<Entry> entry;
    std::shared_ptr<const Answer> kept;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        // Only a newer session clears the table; a caller that read 2 when the table is at 3
        // leaves it alone.
        if (session > cache.session) {
            cache.entries.clear();
            cache.session = session;
        }
        auto& slot = cache.entries[path];
        if (slot && slot->answer) {
            kept = slot->answer;
        } else if (slot) {
            slot->waiters.push_back(std::move(done));
            return;
        } else {
            slot = entry = std::make_shared<Entry>();
            entry->waiters.push_back(std::move(done));
        }
    }
    // Called without the lock, so done may itself call Fetch.
    if (kept) {
        Deliver(done, *kept);
        return;
    }
    const auto answer = std::make_shared<const Answer>(LOL_HTTP::LOL_GET(path));
    std::vector<Callback> waiters;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        waiters.swap(entry->waiters);
        const auto it = cache.entries.find(path);
        // The table may have been cleared meanwhile and the path asked for again; that newer entry
        // must not be touched. The keep test runs under the lock, so it must not call Fetch.
        if (it != cache.entries.end() && it->second == entry) {
            if (keep(*answer))
                entry->answer = answer;
            else
                cache.entries.erase(it);
        }
    }
    for (const auto& waiter : waiters) Deliver(waiter, *answer);
}

// The cheap tests come first, so the JSON is parsed only for a non-empty answer without the error
// text.
bool KeepChampion(const SessionCache::Answer& answer) {
    return !answer.text.empty() && !Contains(answer.text, "RPC_ERROR") &&
           LOL_JSON::ToJson<HeroRootobject>(answer.text).has_value();
}

bool KeepPicture(const SessionCache::Answer& answer) {
    return !answer.bytes.empty() && !Contains(answer.text, "RPC_ERROR");
}

}  // namespace LCUAPI::support
