#pragma once
// One TLS connection to the game client speaking HTTP/1.1, kept alive for
// request after request: one request at a time, its answer read straight
// into the transfer that asked.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "AnswerReader.h"

namespace relay {

class Transfer;

class Http1Connection : public std::enable_shared_from_this<Http1Connection> {
  public:
    enum class Outcome {
        Kept,    // answered whole; the connection carries the next request
        Closed,  // answered whole; the connection is spent
        Dead,    // not a byte came back: a kept-alive connection the client had closed
        Failed,
    };
    using Opened = std::function<void(std::string error, bool http2)>;
    using Answered = std::function<void(Outcome outcome, std::string error)>;

    Http1Connection(boost::asio::io_context& loop, boost::asio::ssl::context& tls, int port);
    int Port() const { return port_; }

    // TCP connect and TLS handshake, within their deadline. `http2` when the
    // client chose h2 by ALPN (this connection is then of no use).
    void Open(Opened done);
    // Sends the transfer's request and reads its answer into it.
    void Exchange(std::shared_ptr<Transfer> transfer, Answered done);
    // Ends the exchange under way with `why`.
    void Expire(std::string why);

    std::chrono::steady_clock::time_point deadline;  // of the exchange under way
    std::chrono::steady_clock::time_point idleSince;

  private:
    void ReadMore();
    void OnRead(const boost::system::error_code& ec, std::size_t n);
    void Read();
    void End(Outcome outcome, std::string error);

    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
    boost::asio::steady_timer openTimer_;
    int port_;
    boost::beast::flat_buffer in_;
    AnswerReader reader_;
    std::shared_ptr<Transfer> transfer_;
    Answered done_;
    std::string out_;
    std::string expired_;
    bool answered_ = false;  // a byte of the answer came
    bool paused_ = false;
};

}  // namespace relay
