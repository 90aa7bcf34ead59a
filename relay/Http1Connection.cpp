#include "Http1Connection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>

#include "Limits.h"
#include "Routing.h"
#include "Transfer.h"

namespace relay {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

constexpr std::size_t kReadChunk = 16 * 1024;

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

Http1Connection::Http1Connection(asio::io_context& loop, asio::ssl::context& tls, int port)
    : stream_(loop, tls), openTimer_(loop), port_(port) {}

void Http1Connection::Open(Opened done) {
    auto self = shared_from_this();
    openTimer_.expires_after(std::chrono::milliseconds(kUpstreamConnectMs));
    openTimer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
        auto self = weak.lock();
        if (ec || !self) return;
        self->expired_ =
            "Connection timed out after " + std::to_string(kUpstreamConnectMs) + " milliseconds";
        boost::system::error_code ignored;
        self->stream_.lowest_layer().close(ignored);
    });
    tcp::endpoint to(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port_));
    stream_.lowest_layer().async_connect(
        to, [self, done = std::move(done)](const boost::system::error_code& ec) mutable {
            if (ec) {
                self->openTimer_.cancel();
                done(self->expired_.empty() ? "Failed to connect to 127.0.0.1 port " +
                                                  std::to_string(self->port_) + ": " + ec.message()
                                            : self->expired_,
                     false);
                return;
            }
            boost::system::error_code ignored;
            self->stream_.lowest_layer().set_option(tcp::no_delay(true), ignored);
            self->stream_.async_handshake(
                asio::ssl::stream_base::client,
                [self, done = std::move(done)](const boost::system::error_code& ec) {
                    self->openTimer_.cancel();
                    if (ec) {
                        done(self->expired_.empty()
                                 ? "TLS handshake with 127.0.0.1 port " +
                                       std::to_string(self->port_) + " failed: " + ec.message()
                                 : self->expired_,
                             false);
                        return;
                    }
                    const unsigned char* chosen = nullptr;
                    unsigned int length = 0;
                    SSL_get0_alpn_selected(self->stream_.native_handle(), &chosen, &length);
                    bool http2 = length == 2 && chosen[0] == 'h' && chosen[1] == '2';
                    done({}, http2);
                });
        });
}

void Http1Connection::Exchange(std::shared_ptr<Transfer> transfer, Answered done) {
    transfer_ = std::move(transfer);
    done_ = std::move(done);
    answered_ = false;
    paused_ = false;
    expired_.clear();
    const Outbound& out = transfer_->Request();
    reader_.Begin(transfer_.get(), out.method == "HEAD");
    out_ = RequestBytes(out);
    asio::async_write(
        stream_, asio::buffer(out_),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
            self->out_.clear();
            if (ec) {
                // A kept-alive connection the client has closed.
                self->End(
                    self->expired_.empty() ? Outcome::Dead : Outcome::Failed,
                    self->expired_.empty() ? "Send failure: " + ec.message() : self->expired_);
                return;
            }
            self->ReadMore();
        });
}

void Http1Connection::ReadMore() {
    paused_ = false;
    stream_.async_read_some(in_.prepare(kReadChunk),
                            [self = shared_from_this()](const boost::system::error_code& ec,
                                                        std::size_t n) { self->OnRead(ec, n); });
}

void Http1Connection::OnRead(const boost::system::error_code& ec, std::size_t n) {
    if (!ec) {
        answered_ = true;
        in_.commit(n);
        Read();
        return;
    }
    if (!expired_.empty()) {
        End(Outcome::Failed, expired_);
        return;
    }
    bool closed = ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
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

void Http1Connection::Read() {
    std::size_t used = 0;
    auto data = in_.data();
    AnswerReader::Status status =
        reader_.Feed(static_cast<const char*>(data.data()), data.size(), used);
    in_.consume(used);
    switch (status) {
        case AnswerReader::Status::Malformed:
            End(Outcome::Failed, reader_.Error());
            return;
        case AnswerReader::Status::Done:
            // Bytes beyond the answer would be read as the next one.
            End(reader_.KeepAlive() && in_.size() == 0 ? Outcome::Kept : Outcome::Closed, {});
            return;
        case AnswerReader::Status::NeedMore:
            break;
    }
    if (transfer_->Full()) {
        // The caller reads slower than the client sends: wait for it.
        paused_ = true;
        transfer_->Pause([weak = weak_from_this()] {
            if (auto self = weak.lock(); self && self->paused_) self->ReadMore();
        });
        return;
    }
    ReadMore();
}

void Http1Connection::Expire(std::string why) {
    expired_ = std::move(why);
    boost::system::error_code ignored;
    stream_.lowest_layer().close(ignored);
    // A paused exchange has nothing under way that the close would end.
    if (paused_) End(Outcome::Failed, expired_);
}

void Http1Connection::End(Outcome outcome, std::string error) {
    paused_ = false;
    if (outcome != Outcome::Kept) {
        boost::system::error_code ignored;
        stream_.lowest_layer().close(ignored);
    }
    std::shared_ptr<Transfer> transfer = std::move(transfer_);
    Answered done = std::move(done_);
    if (done) done(outcome, std::move(error));
}

}  // namespace relay
