// A client that never answers the player lookups: the record query keeps at
// most its bound of requests open and ends when their time limits do. A test
// peer stands where the relay would listen, so it sees every request the
// link has open; no relay runs in this program.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "LCUAPI.h"
#include "LOL_HTTP.h"
#include "LOL_JSON.h"
#include "RecordScenario.h"
#include "core/Executor.h"
#include "ops/LookupPool.h"

namespace {

namespace fs = std::filesystem;

// Plain HTTP on 127.0.0.1:8681: the chat room is answered, everything else
// is held open until the asker gives up.
class HoldingPeer {
  public:
    HoldingPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(8681);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 128) == 0;
        if (bound_) accepter_ = std::thread([this] { Accept(); });
    }
    ~HoldingPeer() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (accepter_.joinable()) accepter_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& t : connections_) t.join();
    }
    bool bound() const { return bound_; }
    int peak() const { return peak_; }
    int open() const { return open_; }
    int held() const { return held_; }

  private:
    void Accept() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Reads one request head; false when the asker closed.
    bool ReadHead(int fd, std::string& buffer, std::string& target) {
        for (;;) {
            const auto end = buffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                const std::string head = buffer.substr(0, end);
                buffer.erase(0, end + 4);
                const auto first = head.find(' ');
                target = head.substr(first + 1, head.find(' ', first + 1) - first - 1);
                return true;
            }
            char chunk[4096];
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) == 0) {
                if (stop_) return false;
                continue;
            }
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void Serve(int fd) {
        std::string buffer, target;
        while (ReadHead(fd, buffer, target)) {
            std::string body;
            if (target == "/lol-chat/v1/conversations") {
                body = nlohmann::json({{{"id", recordscenario::kRoom}, {"password", "x"}}}).dump();
            } else if (target == std::string("/lol-chat/v1/conversations/") +
                                     recordscenario::kRoom + "/messages") {
                body = recordscenario::JoinedRoom({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}).dump();
            } else if (target.rfind("/SetPort/", 0) == 0) {
                body = "ok";
            } else {
                Hold(fd);
                break;
            }
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    // Open until the asker closes its end.
    void Hold(int fd) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++held_;
            peak_ = std::max(peak_.load(), ++open_);
        }
        char chunk[256];
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) == 0) continue;
            if (::recv(fd, chunk, sizeof chunk, 0) <= 0) break;
        }
        --open_;
    }

    int listener_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread accepter_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::atomic<int> open_{0}, peak_{0}, held_{0};
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(RecordQueryBound, NeverAnsweringClientHasAtMostTheBoundOpenAndTheQueryEnds) {
    testpeers::TempDir work("bound");
    const fs::path previous = fs::current_path();
    fs::current_path(work.path());
    lol::SetExecutor([](std::function<void()> job) { job(); });
    {
        HoldingPeer peer;
        ASSERT_TRUE(peer.bound());
        LOL_HTTP::InitHttp("1", "token");
        const std::string logFile = LOL_JSON::LogFileName();
        auto queryLog = [&] {
            auto lines = Lines(testpeers::ReadFile(logFile));
            // The channel's own line per failed request is left out: lookups
            // at once have more requests open when the time limits strike.
            std::erase_if(lines, [](const std::string& l) {
                return l.find(":InitHttp") != std::string::npos || l.rfind("请求失败:", 0) == 0;
            });
            fs::remove(logFile);
            return lines;
        };

        LCUAPI::SetLookupsOneAtATime(true);
        const auto reference = LCUAPI::LOL_StateRecordFind();
        LCUAPI::SetLookupsOneAtATime(false);
        const auto referenceLog = queryLog();
        EXPECT_TRUE(reference.empty());
        ASSERT_EQ(referenceLog.size(), 1u);
        EXPECT_EQ(referenceLog[0].rfind("查询玩家信息错误:LOL_StateRecordFind:", 0), 0u);
        const int heldOneAtATime = peer.held();
        EXPECT_EQ(heldOneAtATime, 1);

        const auto start = std::chrono::steady_clock::now();
        const auto map = LCUAPI::LOL_StateRecordFind();
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(map == reference);
        EXPECT_EQ(queryLog(), referenceLog);
        // Ten players ask for forty things at once; only the bound goes out.
        EXPECT_EQ(peer.peak(), LCUAPI::support::LookupPool::kMaxInFlight);
        EXPECT_GE(peer.held() - heldOneAtATime, LCUAPI::support::LookupPool::kMaxInFlight);
        // It ends with the time limits of what it has open (3 s each), not
        // after every lookup has waited its turn; generous for a loaded machine.
        EXPECT_LT(seconds, 20.0);
        for (int i = 0; i < 200 && peer.open() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(peer.open(), 0);
    }
    lol::SetExecutor({});
    fs::current_path(previous);
}

}  // namespace
