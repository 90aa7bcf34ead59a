/*
 * Parses one HTTP request at a time from the bytes it is fed and decides whether to accept it. The
 * parser's callbacks copy the request out and only count or flag doubtful headers. Once the head
 * is complete, Feed has CheckHead turn those notes into a status, before a body is read. After
 * Take the parser's request has been moved from, so Reset must run before the next one.
 */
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

// Stricter than a number parser: an empty value, "+5" and "5, 5" all fail.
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
    // The port must be present, so a bare "localhost" is foreign.
    return host == "127.0.0.1:8681" || SameText(host, "localhost:8681");
}

}  // namespace

void RequestParser::on_request_impl(http::verb, string_view method, string_view target, int version,
                                    error_code&) {
    request.method.assign(method);
    request.target.assign(target);
    this->version = version;
}

void RequestParser::on_field_impl(http::field, string_view name, string_view value, error_code&) {
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value)) badField = true;
    if (SameText(name, "Content-Length")) {
        ++lengths;
        badLength = badLength || !AllDigits(value);
    } else if (SameText(name, "Transfer-Encoding")) {
        ++encodings;
        badEncoding = badEncoding || !SameText(value, "chunked");
    } else if (SameText(name, "Host")) {
        ++hosts;
        foreign = foreign || !OwnHost(value);
    } else if (SameText(name, "Origin")) {
        // Any value counts, even one naming this same address.
        foreign = true;
    } else if (SameText(name, "Expect") && !expectSeen) {
        expectSeen = true;
        expectsContinue = SameText(value, "100-continue");
    }
    request.headers.emplace_back(name, value);
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) {
    // Within the body limit: Beast refuses a larger length before this.
    if (length) request.body.reserve(static_cast<std::size_t>(*length));
}

std::size_t RequestParser::on_body_impl(string_view body, error_code&) {
    request.body.append(body);
    return body.size();
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code&) {
    request.body.append(body);
    return body.size();
}

void RequestReader::Reset() {
    // A new parser each time, which also clears the counts and flags kept in it.
    parser_.emplace();
    parser_->request.headers.reserve(16);
    parser_->header_limit(static_cast<std::uint32_t>(kHeadLimit));
    parser_->body_limit(kBodyLimit);
    // Stop after the head so that it is checked before any body is taken.
    parser_->eager(false);
    headChecked_ = false;
    started_ = false;
    expectsContinue_ = false;
    refusal_ = 0;
}

// Bytes beyond `used` were not consumed, for instance a head still incomplete; the caller must
// offer them again with what follows.
RequestReader::Status RequestReader::Feed(const char* data, std::size_t size, std::size_t& used) {
    used = 0;
    if (size > 0) started_ = true;
    for (;;) {
        if (!headChecked_ && parser_->is_header_done()) {
            headChecked_ = true;
            if ((refusal_ = CheckHead()) != 0) return Status::Refused;
            expectsContinue_ = parser_->expectsContinue;
            parser_->eager(true);
        }
        // Checked before the test for more input, since a request without a body is complete as
        // soon as its head is.
        if (parser_->is_done()) return Status::Complete;
        if (used == size) return Status::NeedMore;
        boost::beast::error_code ec;
        std::size_t n = parser_->put(boost::asio::buffer(data + used, size - used), ec);
        used += n;
        if (ec == http::error::need_more) {
            // No progress means waiting for more bytes; otherwise the rest of `data` gets another
            // try.
            if (n == 0 || used == size) return Status::NeedMore;
            continue;
        }
        if (ec) {
            // Only an oversized body gets 413; a head over its limit ends as 400 like other parse
            // errors.
            refusal_ = ec == http::error::body_limit ? 413 : 400;
            return Status::Refused;
        }
    }
}

int RequestReader::CheckHead() const {
    const RequestParser& p = *parser_;
    if (p.version != 10 && p.version != 11) return 400;
    if (p.badField || p.badLength || p.badEncoding) return 400;
    // Even two equal lengths are refused, as is a length beside chunked encoding: either leaves
    // the body's end open to dispute.
    if (p.lengths > 1 || p.encodings > 1 || (p.lengths && p.encodings)) return 400;
    // A missing or repeated Host gets 403 too, also under HTTP/1.0.
    if (p.foreign || p.hosts != 1) return 403;
    return 0;
}

Request RequestReader::Take(bool withBody) {
    Request request = std::move(parser_->request);
    if (!withBody) request.body.clear();
    // Without its whole body the connection cannot go on: the unread rest would be taken for the
    // next request.
    request.keepAlive = withBody && parser_->keep_alive();
    return request;
}

}  // namespace relay
