#pragma once
// One TLS connection to the game client speaking HTTP/1.1, kept alive for
// request after request: one request at a time, its answer read straight
// into the transfer that asked.
//
// TLS runs over memory buffers and the socket is written at once where it
// takes the bytes, so that a request goes out without a trip through the
// event loop (which is what a forward costs most, measured against nginx).
#include <openssl/ssl.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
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
    // Told of every exchange's end (an interface rather than a callback
    // each, which would be allocated per request).
    class Owner {
      public:
        virtual void Answered(const std::shared_ptr<Http1Connection>& connection,
                              std::shared_ptr<Transfer> transfer, Outcome outcome,
                              std::string error) = 0;

      protected:
        ~Owner() = default;
    };

    Http1Connection(boost::asio::io_context& loop, SSL_CTX* tls, int port, Owner& owner);
    ~Http1Connection();
    Http1Connection(const Http1Connection&) = delete;
    Http1Connection& operator=(const Http1Connection&) = delete;
    int Port() const { return port_; }

    // TCP connect and TLS handshake, within their deadline. `http2` when the
    // client chose h2 by ALPN (this connection is then of no use).
    void Open(Opened done);
    // Sends the transfer's request and reads its answer into it; the owner
    // is told of the end.
    void Exchange(std::shared_ptr<Transfer> transfer, bool reused);
    bool Reused() const { return reused_; }
    // Ends the exchange under way with `why`.
    void Expire(std::string why);

    std::chrono::steady_clock::time_point deadline;  // of the exchange under way
    std::chrono::steady_clock::time_point idleSince;
    std::size_t busyAt = 0;  // the owner's index while an exchange is under way

  private:
    // Sends what TLS has sealed, then runs `then` with the outcome: at once
    // when the socket takes it all.
    template <class Then>
    void SendSealed(Then then);
    template <class Then>
    void ReadSealed(Then then);
    void Shake();
    void OpenFailed(std::string error);
    void ReadMore();
    void Unseal();
    void OnClosed(const boost::system::error_code& ec);
    void End(Outcome outcome, std::string error);
    std::string TlsError(int result);

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer openTimer_;
    SSL* ssl_ = nullptr;
    BIO* sealedIn_ = nullptr;   // from the client, for TLS to open
    BIO* sealedOut_ = nullptr;  // sealed by TLS, for the client
    int port_;
    Owner& owner_;
    Opened opened_;
    std::array<char, 16 * 1024> raw_;
    std::string sealed_;
    boost::beast::flat_buffer in_;  // opened bytes not yet read as the answer
    AnswerReader reader_;
    std::shared_ptr<Transfer> transfer_;
    std::string expired_;
    bool opening_ = false;
    bool reused_ = false;
    bool answered_ = false;  // a byte of the answer came
    bool paused_ = false;
};

}  // namespace relay
