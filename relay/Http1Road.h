#pragma once
// The road for a game client that speaks HTTP/1.1: a few TLS connections
// per client port, each kept alive for request after request. Cheaper per
// request than a general client, which is what keeps the relay as quick as
// a plain reverse proxy.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Http1Connection.h"

namespace relay {

class Transfer;

class Http1Road : Http1Connection::Owner {
  public:
    // `toHttp2` takes a transfer whose client chose h2 in the handshake.
    Http1Road(boost::asio::io_context& loop,
              std::function<void(const std::shared_ptr<Transfer>&)> toHttp2);
    ~Http1Road() = delete;  // lives as long as the process

    // Sends the transfer's request; never ends it before returning.
    void Start(const std::shared_ptr<Transfer>& transfer);

  private:
    void Open(const std::shared_ptr<Transfer>& transfer);
    void Send(const std::shared_ptr<Http1Connection>& connection,
              const std::shared_ptr<Transfer>& transfer, bool reused);
    void Answered(const std::shared_ptr<Http1Connection>& connection,
                  std::shared_ptr<Transfer> transfer, Http1Connection::Outcome outcome,
                  std::string error) override;
    std::shared_ptr<Http1Connection> TakeIdle(int port);
    void Keep(const std::shared_ptr<Http1Connection>& connection);
    void Tick();

    boost::asio::io_context& loop_;
    boost::asio::ssl::context tls_;
    std::function<void(const std::shared_ptr<Transfer>&)> toHttp2_;
    std::unordered_map<int, std::vector<std::shared_ptr<Http1Connection>>> idle_;
    // Exchanges under way, checked against their deadline by a coarse tick
    // rather than a timer each.
    std::vector<std::weak_ptr<Http1Connection>> busy_;
    boost::asio::steady_timer tick_;
    bool ticking_ = false;
};

}  // namespace relay
