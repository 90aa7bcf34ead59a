// What the channel, the web road and the relay check share of libcurl.
#pragma once

#include <curl/curl.h>

#include <mutex>

namespace LOL_HTTP::curl {

inline void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace LOL_HTTP::curl
