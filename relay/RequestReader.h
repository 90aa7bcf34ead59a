#pragma once
// Turns the bytes of one caller connection into whole requests, strictly:
// anything that two HTTP parsers could read in two ways is refused.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace relay {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string target;  // as received, not decoded
    HeaderList headers;  // names and values as sent, in order
    std::string body;
    bool keepAlive = true;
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

    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    bool headChecked_ = false;
    bool started_ = false;
    bool expectsContinue_ = false;
    int refusal_ = 0;
};

}  // namespace relay
