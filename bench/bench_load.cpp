// Keep-alive load client for bench/relay_bench.sh: sends the same GET
// straight to the HTTPS upstream and through Portrelay, with 1 and with N
// connections (one thread and one curl handle each), and prints requests per
// second, median and p99 latency and the relay/direct ratios.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int relayPort = 8681;
    int upstreamPort = 0;
    int nginxPort = 0;     // a third road, nginx proxying to the same upstream, when set
    int requests = 24000;  // per connection count and road, split across rounds
    int rounds = 6;
    std::vector<int> connections{1, 8};
    std::string path = "/lol-gameflow/v1/gameflow-phase";
    std::string expect = "\"ReadyCheck\"";
    std::string token = "YmVuY2gtdG9rZW4=";  // Base64 of the Basic credentials
    // Only one road (for profiling one side): "direct", "relay" or "nginx".
    std::string only;
};

struct Sample {
    std::vector<double> latencyUs;
    double seconds = 0;
    int errors = 0;
};

size_t Collect(char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// What Tolvane's channel sends with every request.
curl_slist* DesktopHeaders(const Options& o) {
    curl_slist* h = nullptr;
    h = curl_slist_append(h, "User-Agent: LeagueOfLegendsClient/12.7.433.4138 (CEF 91)");
    h = curl_slist_append(h, "Referer: https://127.0.0.1:8681/index.html");
    std::string auth = "authorization: Basic " + o.token;
    h = curl_slist_append(h, auth.c_str());
    h = curl_slist_append(h, "Accept: application/json");
    h = curl_slist_append(h, "Content-Type: application/json");
    return h;
}

struct Gate {
    std::latch warmed;
    std::latch go{1};
    explicit Gate(int threads) : warmed(threads) {}
};

void Worker(const Options& o, const std::string& url, int count, Gate* gate,
            std::vector<double>* latencies, int* errors) {
    CURL* easy = curl_easy_init();
    curl_slist* headers = DesktopHeaders(o);
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 10000L);
    // The first request opens the connection (and the TLS session); it is
    // left out of the figures.
    if (curl_easy_perform(easy) != CURLE_OK) ++*errors;
    gate->warmed.count_down();
    gate->go.wait();
    for (int i = 0; i < count; ++i) {
        body.clear();
        auto start = Clock::now();
        CURLcode code = curl_easy_perform(easy);
        auto end = Clock::now();
        if (code != CURLE_OK || body != o.expect) ++*errors;
        latencies->push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

// One round: `connections` threads with a connection each, `perConnection`
// timed requests each, all started together once every connection is open.
void Round(const Options& o, const std::string& url, int connections, int perConnection,
           Sample& into) {
    std::vector<std::vector<double>> lat(connections);
    std::vector<int> errs(connections, 0);
    std::vector<std::thread> threads;
    Gate gate(connections);
    for (int c = 0; c < connections; ++c)
        threads.emplace_back(Worker, std::cref(o), std::cref(url), perConnection, &gate, &lat[c],
                             &errs[c]);
    gate.warmed.wait();
    auto start = Clock::now();
    gate.go.count_down();
    for (auto& t : threads) t.join();
    into.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    for (int c = 0; c < connections; ++c) {
        into.latencyUs.insert(into.latencyUs.end(), lat[c].begin(), lat[c].end());
        into.errors += errs[c];
    }
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

bool SetPort(const Options& o) {
    CURL* easy = curl_easy_init();
    std::string url = "http://127.0.0.1:" + std::to_string(o.relayPort) + "/SetPort/" +
                      std::to_string(o.upstreamPort);
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
    bool ok = curl_easy_perform(easy) == CURLE_OK && body == "ok";
    curl_easy_cleanup(easy);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            size_t n = std::strlen(name);
            return a.compare(0, n, name) == 0 ? a.c_str() + n : nullptr;
        };
        if (auto v = value("--upstream-port="))
            o.upstreamPort = std::atoi(v);
        else if (auto v = value("--relay-port="))
            o.relayPort = std::atoi(v);
        else if (auto v = value("--nginx-port="))
            o.nginxPort = std::atoi(v);
        else if (auto v = value("--requests="))
            o.requests = std::atoi(v);
        else if (auto v = value("--rounds="))
            o.rounds = std::atoi(v);
        else if (auto v = value("--path="))
            o.path = v;
        else if (auto v = value("--expect="))
            o.expect = v;
        else if (auto v = value("--token="))
            o.token = v;
        else if (auto v = value("--only="))
            o.only = v;
        else if (auto v = value("--connections=")) {
            o.connections.clear();
            for (const char* p = v; *p;) {
                o.connections.push_back(std::atoi(p));
                p = std::strchr(p, ',');
                if (!p) break;
                ++p;
            }
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (o.upstreamPort <= 0) {
        std::fprintf(stderr, "--upstream-port=N is required\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!SetPort(o)) {
        std::fprintf(stderr, "the relay did not take the port\n");
        return 1;
    }
    std::string direct = "https://127.0.0.1:" + std::to_string(o.upstreamPort) + o.path;
    std::string relayed = "http://127.0.0.1:" + std::to_string(o.relayPort) + o.path;
    std::string proxied = "http://127.0.0.1:" + std::to_string(o.nginxPort) + o.path;
    bool withNginx = o.nginxPort > 0;
    auto runs = [&](const char* road) { return o.only.empty() || o.only == road; };

    std::printf("%-6s %-7s %9s %10s %10s %10s %7s\n", "conns", "road", "requests", "req/s",
                "median_us", "p99_us", "errors");
    int failed = 0;
    for (int conns : o.connections) {
        int perRound = std::max(1, o.requests / o.rounds / conns);
        Sample d, r, n;
        // Alternate the roads so drifts of the machine hit all alike.
        for (int round = 0; round < o.rounds; ++round) {
            if (runs("direct")) Round(o, direct, conns, perRound, d);
            if (runs("relay")) Round(o, relayed, conns, perRound, r);
            if (withNginx && runs("nginx")) Round(o, proxied, conns, perRound, n);
        }
        auto line = [&](const char* road, const Sample& s) {
            std::printf("%-6d %-7s %9zu %10.0f %10.1f %10.1f %7d\n", conns, road,
                        s.latencyUs.size(), s.latencyUs.size() / s.seconds,
                        Percentile(s.latencyUs, 0.5), Percentile(s.latencyUs, 0.99), s.errors);
        };
        if (runs("direct")) line("direct", d);
        if (runs("relay")) line("relay", r);
        if (withNginx && runs("nginx")) line("nginx", n);
        auto rate = [](const Sample& s) { return s.latencyUs.size() / s.seconds; };
        if (o.only.empty() && withNginx) {
            std::printf(
                "%-6d ratios  median relay/nginx %.2fx   p99 relay/nginx %.2fx   "
                "throughput relay/nginx %.2fx\n",
                conns, Percentile(r.latencyUs, 0.5) / Percentile(n.latencyUs, 0.5),
                Percentile(r.latencyUs, 0.99) / Percentile(n.latencyUs, 0.99), rate(r) / rate(n));
        }
        if (o.only.empty()) {
            std::printf(
                "%-6d ratios  median relay/direct %.2fx   p99 relay/direct %.2fx   "
                "throughput relay/direct %.2fx\n",
                conns, Percentile(r.latencyUs, 0.5) / Percentile(d.latencyUs, 0.5),
                Percentile(r.latencyUs, 0.99) / Percentile(d.latencyUs, 0.99),
                (r.latencyUs.size() / r.seconds) / (d.latencyUs.size() / d.seconds));
        }
        failed += d.errors + r.errors + n.errors;
    }
    curl_global_cleanup();
    return failed == 0 ? 0 : 1;
}
