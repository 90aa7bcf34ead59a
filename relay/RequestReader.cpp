#include "RequestReader.h"

#include <boost/asio/buffer.hpp>
#include <cstring>

#include "Limits.h"

namespace relay {
namespace {

namespace http = boost::beast::http;

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// memchr over the whole text: find_first_of would search the set once per
// character, which made this check the dearest part of reading a request.
bool HasLineBreak(std::string_view v) {
    return !v.empty() &&
           (std::memchr(v.data(), '\r', v.size()) || std::memchr(v.data(), '\n', v.size()));
}

bool AllDigits(std::string_view v) {
    if (v.empty()) return false;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Only Tolvane's own channel may call: a page in a browser names another
// host (DNS rebinding) or carries an Origin.
bool OwnHost(std::string_view host) {
    return host == "127.0.0.1:8681" || SameText(host, "localhost:8681");
}

}  // namespace

void RequestReader::Reset() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kHeadLimit));
    parser_->body_limit(kBodyLimit);
    // Stop after the head so that it is checked before any body is taken.
    parser_->eager(false);
    headChecked_ = false;
    started_ = false;
    expectsContinue_ = false;
    refusal_ = 0;
}

RequestReader::Status RequestReader::Feed(const char* data, std::size_t size, std::size_t& used) {
    used = 0;
    if (size > 0) started_ = true;
    for (;;) {
        if (!headChecked_ && parser_->is_header_done()) {
            headChecked_ = true;
            if ((refusal_ = CheckHead()) != 0) return Status::Refused;
            auto expect = parser_->get().find(http::field::expect);
            expectsContinue_ =
                expect != parser_->get().end() && SameText(expect->value(), "100-continue");
            parser_->eager(true);
        }
        if (parser_->is_done()) return Status::Complete;
        if (used == size) return Status::NeedMore;
        boost::beast::error_code ec;
        std::size_t n = parser_->put(boost::asio::buffer(data + used, size - used), ec);
        used += n;
        if (ec == http::error::need_more) {
            if (n == 0 || used == size) return Status::NeedMore;
            continue;
        }
        if (ec) {
            refusal_ = ec == http::error::body_limit ? 413 : 400;
            return Status::Refused;
        }
    }
}

int RequestReader::CheckHead() const {
    const auto& head = parser_->get();
    if (head.version() != 10 && head.version() != 11) return 400;
    int lengths = 0, encodings = 0, hosts = 0;
    bool foreign = false;
    for (const auto& field : head) {
        std::string_view name = field.name_string();
        std::string_view value = field.value();
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value)) return 400;
        if (SameText(name, "Content-Length")) {
            ++lengths;
            if (!AllDigits(value)) return 400;
        } else if (SameText(name, "Transfer-Encoding")) {
            ++encodings;
            if (!SameText(value, "chunked")) return 400;
        } else if (SameText(name, "Host")) {
            ++hosts;
            foreign = foreign || !OwnHost(value);
        } else if (SameText(name, "Origin")) {
            foreign = true;
        }
    }
    if (lengths > 1 || encodings > 1 || (lengths && encodings)) return 400;
    if (foreign || hosts != 1) return 403;
    return 0;
}

Request RequestReader::Take(bool withBody) {
    Request request;
    auto message = parser_->release();
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.headers.reserve(16);
    for (const auto& field : message)
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    if (withBody) request.body = std::move(message.body());
    request.keepAlive = withBody && message.keep_alive();
    return request;
}

}  // namespace relay
