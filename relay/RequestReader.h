#pragma once
// Turns the bytes of one caller connection into whole requests, strictly:
// anything that two HTTP parsers could read in two ways is refused.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <boost/beast/http/basic_parser.hpp>

namespace relay {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string target;  // as received, not decoded
    HeaderList headers;  // names and values as sent, in order
    std::string body;
    bool keepAlive = true;
};

// Beast's parser, taking the request straight into `Request` (no field
// container to copy from) and noting what the head check needs.
class RequestParser : public boost::beast::http::basic_parser<true> {
  public:
    Request request;
    int version = 0;
    int lengths = 0, encodings = 0, hosts = 0;
    bool badField = false, badLength = false, badEncoding = false, foreign = false;
    bool expectSeen = false, expectsContinue = false;

  private:
    using string_view = std::string_view;
    using error_code = boost::beast::error_code;
    void on_request_impl(boost::beast::http::verb, string_view method, string_view target,
                         int version, error_code&) override;
    void on_response_impl(int, string_view, int, error_code&) override {}
    void on_field_impl(boost::beast::http::field, string_view name, string_view value,
                       error_code&) override;
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) override;
    std::size_t on_body_impl(string_view body, error_code&) override;
    void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override;
    void on_finish_impl(error_code&) override {}
};

class RequestReader {
  public:
    enum class Status { NeedMore, Complete, Refused };

    RequestReader() { Reset(); }
    // Ready for the next request on the connection.
    void Reset();
    // Reads from `data`; `used` tells how many bytes belong to this request
    // (the rest stays for the next one).
    Status Feed(const char* data, std::size_t size, std::size_t& used);
    // The status to refuse with, after Refused.
    int Refusal() const { return refusal_; }
    bool HeadStarted() const { return started_; }
    bool HeadDone() const { return headChecked_; }
    // The caller waits for "100 Continue" before it sends the body.
    bool ExpectsContinue() const { return expectsContinue_; }
    // After Complete; or, once the head is done, the request without the
    // body that could not be read whole.
    Request Take(bool withBody = true);

  private:
    int CheckHead() const;

    std::optional<RequestParser> parser_;
    bool headChecked_ = false;
    bool started_ = false;
    bool expectsContinue_ = false;
    int refusal_ = 0;
};

}  // namespace relay
