// Answers that stay the same while the client runs (champion data, pictures
// asked for by address), kept per client session: each path is asked for
// once, askers at the same time share the one request, and a new session
// (the client found again, InitHttp) starts with nothing kept.
#pragma once

#include <functional>
#include <string>

#include "LOL_HTTP.h"

namespace LCUAPI::support {

class SessionCache {
  public:
    using Answer = LOL_HTTP::HttpResult;
    // Whether an answer may be kept; failed answers are asked for again.
    using Keep = bool (*)(const Answer&);

    // Hands done the answer to GET path: the one kept for this session, the
    // one of a request already on its way (later, on the thread that made
    // it), or the one of a request made here on the calling thread.
    static void Fetch(const std::string& path, Keep keep, std::function<void(const Answer&)> done);
};

// Champion data that reads as such; pictures with bytes. An answer that
// carries the client's error is never kept.
bool KeepChampion(const SessionCache::Answer& answer);
bool KeepPicture(const SessionCache::Answer& answer);

}  // namespace LCUAPI::support
