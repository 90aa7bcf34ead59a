#include "Http1Connection.h"

#include <openssl/err.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstring>

#include "Limits.h"
#include "Routing.h"
#include "Transfer.h"

namespace relay {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr std::size_t kOpenChunk = 16 * 1024;

// The request as a plain HTTP/1.1 client sends it: Host first, then the
// caller's headers in its order, then the body's length.
std::string RequestBytes(const Outbound& out) {
    std::string_view target = TargetOf(out);
    std::string bytes;
    bytes.reserve(out.method.size() + target.size() + 64 + out.body.size() +
                  out.headers.size() * 48);
    bytes.append(out.method).append(" ").append(target).append(" HTTP/1.1\r\n");
    bytes.append("Host: 127.0.0.1:").append(std::to_string(out.port)).append("\r\n");
    for (const auto& [name, value] : out.headers) {
        bytes.append(name).append(value.empty() ? ":" : ": ").append(value).append("\r\n");
    }
    if (out.hasBody || CarriesContent(out.method))
        bytes.append("Content-Length: ").append(std::to_string(out.body.size())).append("\r\n");
    bytes.append("\r\n");
    bytes.append(out.body);
    return bytes;
}

}  // namespace

Http1Connection::Http1Connection(asio::io_context& loop, SSL_CTX* tls, int port, Owner& owner)
    : socket_(loop), openTimer_(loop), port_(port), owner_(owner) {
    ssl_ = SSL_new(tls);
    if (!ssl_) return;
    sealedIn_ = BIO_new(BIO_s_mem());
    sealedOut_ = BIO_new(BIO_s_mem());
    if (!sealedIn_ || !sealedOut_) {
        BIO_free(sealedIn_);
        BIO_free(sealedOut_);
        SSL_free(ssl_);
        ssl_ = nullptr;
        return;
    }
    // An empty input means "wait for more", not the end of the stream.
    BIO_set_mem_eof_return(sealedIn_, -1);
    SSL_set_bio(ssl_, sealedIn_, sealedOut_);  // owned by ssl_ from here
    SSL_set_connect_state(ssl_);
}

Http1Connection::~Http1Connection() {
    if (ssl_) SSL_free(ssl_);
}

std::string Http1Connection::TlsError(int result) {
    int kind = SSL_get_error(ssl_, result);
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        return text;
    }
    return "TLS error " + std::to_string(kind);
}

template <class Then>
void Http1Connection::SendSealed(Then then) {
    std::size_t pending = BIO_ctrl_pending(sealedOut_);
    if (pending == 0) {
        then(error_code());
        return;
    }
    sealed_.resize(pending);
    BIO_read(sealedOut_, sealed_.data(), static_cast<int>(pending));
    error_code ec;
    std::size_t n = socket_.write_some(asio::buffer(sealed_), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
        ec = {};
        n = 0;
    }
    if (ec || n == sealed_.size()) {
        then(ec);
        return;
    }
    asio::async_write(socket_, asio::buffer(sealed_.data() + n, sealed_.size() - n),
                      [self = shared_from_this(), then = std::move(then)](
                          const error_code& ec, std::size_t) mutable { then(ec); });
}

template <class Then>
void Http1Connection::ReadSealed(Then then) {
    socket_.async_read_some(asio::buffer(raw_), [self = shared_from_this(), then = std::move(then)](
                                                    const error_code& ec, std::size_t n) mutable {
        if (!ec) BIO_write(self->sealedIn_, self->raw_.data(), static_cast<int>(n));
        then(ec);
    });
}

void Http1Connection::Open(Opened done) {
    opened_ = std::move(done);
    if (!ssl_) {
        asio::post(socket_.get_executor(),
                   [self = shared_from_this()] { self->OpenFailed("TLS setup failed"); });
        return;
    }
    opening_ = true;
    openTimer_.expires_after(std::chrono::milliseconds(kUpstreamConnectMs));
    openTimer_.async_wait([weak = weak_from_this()](const error_code& ec) {
        auto self = weak.lock();
        // Also when the handshake ended just as the timer did.
        if (ec || !self || !self->opening_) return;
        self->expired_ =
            "Connection timed out after " + std::to_string(kUpstreamConnectMs) + " milliseconds";
        error_code ignored;
        self->socket_.close(ignored);
    });
    tcp::endpoint to(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port_));
    socket_.async_connect(to, [self = shared_from_this()](const error_code& ec) {
        if (ec) {
            self->OpenFailed("Failed to connect to 127.0.0.1 port " + std::to_string(self->port_) +
                             ": " + ec.message());
            return;
        }
        error_code ignored;
        self->socket_.set_option(tcp::no_delay(true), ignored);
        self->socket_.non_blocking(true, ignored);
        self->Shake();
    });
}

void Http1Connection::Shake() {
    ERR_clear_error();
    int result = SSL_do_handshake(ssl_);
    if (result != 1 && SSL_get_error(ssl_, result) != SSL_ERROR_WANT_READ) {
        OpenFailed("TLS handshake with 127.0.0.1 port " + std::to_string(port_) +
                   " failed: " + TlsError(result));
        return;
    }
    bool shaken = result == 1;
    SendSealed([self = shared_from_this(), shaken](const error_code& ec) {
        auto failed = [self](const error_code& ec) {
            self->OpenFailed("TLS handshake with 127.0.0.1 port " + std::to_string(self->port_) +
                             " failed: " + ec.message());
        };
        if (ec) return failed(ec);
        if (!shaken) {
            self->ReadSealed([self, failed](const error_code& ec) {
                if (ec) return failed(ec);
                self->Shake();
            });
            return;
        }
        self->opening_ = false;
        self->openTimer_.cancel();
        const unsigned char* chosen = nullptr;
        unsigned int length = 0;
        SSL_get0_alpn_selected(self->ssl_, &chosen, &length);
        bool http2 = length == 2 && std::memcmp(chosen, "h2", 2) == 0;
        Opened opened = std::move(self->opened_);
        if (opened) opened({}, http2);
    });
}

void Http1Connection::OpenFailed(std::string error) {
    opening_ = false;
    openTimer_.cancel();
    error_code ignored;
    socket_.close(ignored);
    Opened opened = std::move(opened_);
    if (opened) opened(expired_.empty() ? std::move(error) : expired_, false);
}

void Http1Connection::Exchange(std::shared_ptr<Transfer> transfer, bool reused) {
    transfer_ = std::move(transfer);
    reused_ = reused;
    answered_ = false;
    paused_ = false;
    expired_.clear();
    const Outbound& out = transfer_->Request();
    reader_.Begin(transfer_.get(), out.method == "HEAD");
    std::string bytes = RequestBytes(out);
    ERR_clear_error();
    int result = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    if (result <= 0) {
        // Never ended before the caller holds the transfer.
        asio::post(socket_.get_executor(),
                   [self = shared_from_this(), error = "TLS: " + TlsError(result)]() mutable {
                       self->End(Outcome::Failed, std::move(error));
                   });
        return;
    }
    SendSealed([self = shared_from_this()](const error_code& ec) {
        if (ec) {
            // A kept-alive connection the client has closed.
            bool expired = !self->expired_.empty();
            self->End(expired ? Outcome::Failed : Outcome::Dead,
                      expired ? self->expired_ : "Send failure: " + ec.message());
            return;
        }
        self->ReadMore();
    });
}

void Http1Connection::ReadMore() {
    paused_ = false;
    socket_.async_read_some(asio::buffer(raw_),
                            [self = shared_from_this()](const error_code& ec, std::size_t n) {
                                if (ec) {
                                    self->OnClosed(ec);
                                    return;
                                }
                                BIO_write(self->sealedIn_, self->raw_.data(), static_cast<int>(n));
                                self->Unseal();
                            });
}

void Http1Connection::Unseal() {
    ERR_clear_error();
    for (;;) {
        auto room = in_.prepare(kOpenChunk);
        int result = SSL_read(ssl_, room.data(), static_cast<int>(room.size()));
        if (result <= 0) {
            int kind = SSL_get_error(ssl_, result);
            if (kind == SSL_ERROR_WANT_READ) break;
            if (kind == SSL_ERROR_ZERO_RETURN) {
                OnClosed(asio::error::eof);  // the client's close_notify
                return;
            }
            End(answered_ ? Outcome::Failed : Outcome::Dead, "TLS: " + TlsError(result));
            return;
        }
        answered_ = true;
        in_.commit(static_cast<std::size_t>(result));
        std::size_t used = 0;
        auto data = in_.data();
        AnswerReader::Status status =
            reader_.Feed(static_cast<const char*>(data.data()), data.size(), used);
        in_.consume(used);
        if (status == AnswerReader::Status::Malformed) {
            End(Outcome::Failed, reader_.Error());
            return;
        }
        if (status == AnswerReader::Status::Done) {
            // Bytes beyond the answer would be read as the next one.
            bool clean = in_.size() == 0 && BIO_ctrl_pending(sealedIn_) == 0;
            End(reader_.KeepAlive() && clean ? Outcome::Kept : Outcome::Closed, {});
            return;
        }
        if (transfer_->Full()) {
            // The caller reads slower than the client sends: wait for it.
            paused_ = true;
            // Held by the transfer until it resumes or ends: nothing else
            // holds a paused connection.
            transfer_->Pause([self = shared_from_this()] {
                if (!self->paused_) return;
                self->paused_ = false;
                self->Unseal();
            });
            return;
        }
    }
    // What TLS has to say back (a key update) goes first.
    SendSealed([self = shared_from_this()](const error_code& ec) {
        if (ec) {
            self->OnClosed(ec);
            return;
        }
        self->ReadMore();
    });
}

void Http1Connection::OnClosed(const error_code& ec) {
    if (!expired_.empty()) {
        End(Outcome::Failed, expired_);
        return;
    }
    bool closed = ec == asio::error::eof;
    if (!answered_) {
        End(Outcome::Dead, closed ? "Empty reply from server" : "Recv failure: " + ec.message());
        return;
    }
    if (closed && reader_.End() == AnswerReader::Status::Done) {
        End(Outcome::Closed, {});
        return;
    }
    End(Outcome::Failed, closed ? reader_.Error() : "Recv failure: " + ec.message());
}

void Http1Connection::Expire(std::string why) {
    expired_ = std::move(why);
    error_code ignored;
    socket_.close(ignored);
    // A paused exchange has nothing under way that the close would end.
    if (paused_) End(Outcome::Failed, expired_);
}

void Http1Connection::End(Outcome outcome, std::string error) {
    paused_ = false;
    if (outcome != Outcome::Kept) {
        error_code ignored;
        socket_.close(ignored);
    }
    if (!transfer_) return;
    owner_.Answered(shared_from_this(), std::move(transfer_), outcome, std::move(error));
}

}  // namespace relay
