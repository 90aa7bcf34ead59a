// A stand-in for the game client's user-interface process: it takes the
// real client's command line, serves scripted answers over HTTPS on the
// loopback address and logs every request it receives.
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "RouteTable.h"
#include "SelfSignedCert.h"
#include "WireCapture.h"

using nlohmann::json;

namespace {

struct Options {
    std::string port;
    std::string token;
    std::string scenario;
    std::string requestLog;
    std::string mode = "client";
    std::string certFile;
};

bool TakeArg(const std::string& arg, const char* name, std::string& out) {
    size_t n = std::strlen(name);
    if (arg.compare(0, n, name) != 0) return false;
    out = arg.substr(n);
    return true;
}

std::string Base64(const std::string& in) {
    std::string out(4 * ((in.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(in.data()),
                            static_cast<int>(in.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string ErrorBody(int status, const char* message) {
    json body = {{"errorCode", "RPC_ERROR"},
                 {"httpStatus", status},
                 {"implementationDetails", json::object()},
                 {"message", message}};
    return body.dump();
}

class RequestLog {
  public:
    bool open(const std::string& file) {
        out_ = std::fopen(file.c_str(), "ab");
        return out_ != nullptr;
    }
    ~RequestLog() {
        if (out_) std::fclose(out_);
    }
    void write(const httplib::Request& req, const std::string& path, const std::string& query,
               const wire::HeaderList& headers, int status) {
        if (!out_) return;
        nlohmann::ordered_json line = {
            {"method", req.method}, {"target", req.target}, {"path", path}, {"query", query}};
        nlohmann::ordered_json hs = nlohmann::ordered_json::array();
        for (const auto& [k, v] : headers) hs.push_back(nlohmann::ordered_json::array({k, v}));
        line["headers"] = std::move(hs);
        line["body"] = req.body;
        // "body" is text; the exact bytes go alongside for bodies that are not UTF-8.
        line["body_base64"] = Base64(req.body);
        line["status"] = status;
        std::string text =
            line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fflush(out_);
    }

  private:
    std::FILE* out_ = nullptr;
    std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        // A decoy: a process of the client's name without its arguments,
        // idle until it is told to stop.
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        sigaddset(&stop, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stop, nullptr);
        int sig = 0;
        sigwait(&stop, &sig);
        return 0;
    }
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Real-client arguments other than these two are accepted and ignored.
        TakeArg(a, "--app-port=", opt.port) || TakeArg(a, "--remoting-auth-token=", opt.token) ||
            TakeArg(a, "--scenario=", opt.scenario) ||
            TakeArg(a, "--request-log=", opt.requestLog) || TakeArg(a, "--mode=", opt.mode) ||
            TakeArg(a, "--cert-file=", opt.certFile);
    }
    if (opt.scenario.empty()) {
        std::fprintf(stderr, "LeagueClientUx: --scenario=DIR is required\n");
        return 2;
    }
    const bool needAuth = opt.mode == "client";
    if (opt.mode != "client" && opt.mode != "livedata" && opt.mode != "web") {
        std::fprintf(stderr, "LeagueClientUx: unknown --mode=%s\n", opt.mode.c_str());
        return 2;
    }
    if (opt.port.empty() && opt.mode == "livedata") opt.port = "2999";
    int port = 0;
    try {
        port = std::stoi(opt.port);
    } catch (...) {
    }
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "LeagueClientUx: bad or missing --app-port=\n");
        return 2;
    }

    // Only the watcher thread takes these signals; every thread started after
    // this inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    SelfSignedCert cert;
    try {
        SelfSignedCert::Make(cert);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "LeagueClientUx: %s\n", e.what());
        return 1;
    }
    if (!opt.certFile.empty()) std::ofstream(opt.certFile, std::ios::binary) << cert.pem();

    RequestLog log;
    if (!opt.requestLog.empty() && !log.open(opt.requestLog)) {
        std::fprintf(stderr, "LeagueClientUx: cannot open %s\n", opt.requestLog.c_str());
        return 1;
    }
    RouteTable routes(opt.scenario);
    const std::string expectedAuth = "Basic " + Base64("riot:" + opt.token);
    wire::Enable();

    httplib::SSLServer server(cert.cert, cert.key);
    if (!server.is_valid()) {
        std::fprintf(stderr, "LeagueClientUx: TLS setup failed\n");
        return 1;
    }
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(size_t(1) << 30);
    // Keep-alive connections each hold a worker; the default pool is small.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // A connection serves many requests, not the library's five.
    server.set_keep_alive_max_count(100000);

    auto handle = [&](const httplib::Request& req, httplib::Response& res) {
        const std::string& target = req.target;
        size_t q = target.find('?');
        std::string path = target.substr(0, q);
        std::string query = q == std::string::npos ? "" : target.substr(q + 1);

        wire::HeaderList headers;
        if (auto seen = wire::TakeHeaders(req.ssl, req.method, req.target)) {
            headers = std::move(*seen);
        } else {
            for (const auto& [k, v] : req.headers) headers.emplace_back(k, v);
        }
        // httplib adds these for the handler; they never were on the wire.
        std::erase_if(headers, [](const auto& h) {
            return h.first == "REMOTE_ADDR" || h.first == "REMOTE_PORT" ||
                   h.first == "LOCAL_ADDR" || h.first == "LOCAL_PORT";
        });
        // Bodies go out exactly as scripted, never compressed.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");

        if (needAuth && req.get_header_value("Authorization") != expectedAuth) {
            res.status = 401;
            res.set_content(ErrorBody(401, "Unauthorized"), "application/json; charset=utf-8");
        } else if (auto a = routes.answer(req.method, path, query)) {
            if (a->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a->delayMs));
            res.status = a->status;
            if (a->truncateAfter >= 0 || a->dripMs > 0) {
                // The whole length is announced; the body then comes in
                // pieces, and stops early when it is to be cut short.
                auto body = std::make_shared<std::string>(std::move(a->body));
                const auto total = body->size();
                const auto limit = a->truncateAfter >= 0
                                       ? std::min<size_t>(total, size_t(a->truncateAfter))
                                       : total;
                const int dripMs = a->dripMs;
                res.set_content_provider(
                    total, a->contentType,
                    [body, limit, dripMs](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset >= limit) return false;
                        if (dripMs > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(dripMs));
                        const size_t piece =
                            std::min<size_t>(limit - offset, dripMs > 0 ? 64 : 65536);
                        return sink.write(body->data() + offset, piece);
                    });
            } else {
                res.set_content(a->body, a->contentType.c_str());
            }
        } else {
            res.status = 404;
            res.set_content(ErrorBody(404, "No route"), "application/json; charset=utf-8");
        }
        log.write(req, path, query, headers, res.status);
    };
    const char* any = "[\\s\\S]*";
    server.Get(any, handle);
    server.Post(any, handle);
    server.Put(any, handle);
    server.Patch(any, handle);
    server.Delete(any, handle);
    server.Options(any, handle);

    if (!server.bind_to_port("127.0.0.1", port)) {
        std::fprintf(stderr, "LeagueClientUx: cannot listen on 127.0.0.1:%d\n", port);
        return 3;
    }
    // The library listens with a queue of 5: a burst of new connections (a
    // relay with many threads) loses SYNs and waits 1 s for each resend.
    // Listening again on the same socket only enlarges the queue.
    for (int fd = 3; fd < 1024; ++fd) {
        int accepting = 0;
        socklen_t size = sizeof accepting;
        sockaddr_in address{};
        socklen_t addressSize = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 && accepting &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            ::listen(fd, SOMAXCONN);
    }

    std::atomic<bool> signalled{false};
    std::atomic<bool> listening{true};
    std::thread watcher([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        signalled = true;
        server.stop();
        // Workers held by idle keep-alive connections (a relay keeps them)
        // only notice the stop at their read time-out; the log is flushed per
        // line, so nothing is lost by leaving without them.
        for (int i = 0; i < 30 && listening; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (listening) _exit(0);
    });
    std::fprintf(stderr, "LeagueClientUx: %s mode on https://127.0.0.1:%d\n", opt.mode.c_str(),
                 port);
    server.listen_after_bind();
    listening = false;
    // listen can also end without a signal (socket error): wake the watcher.
    if (!signalled) pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    return 0;
}
