#pragma once
// Reads the game client's HTTP/1.1 answers on a kept-alive connection with
// Beast's parser, handing the body straight to the transfer: the relay keeps
// neither the client's head nor a copy of its body.
#include <cstddef>
#include <memory>
#include <string>

#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <boost/beast/http/basic_parser.hpp>

namespace relay {

class Transfer;

class AnswerReader {
  public:
    enum class Status { NeedMore, Done, Malformed };

    // `headOnly` for an answer to HEAD, which has no body whatever it says.
    void Begin(Transfer* transfer, bool headOnly);
    // Reads from `data`; `used` tells how many bytes were part of the answer.
    Status Feed(const char* data, std::size_t size, std::size_t& used);
    // The client closed the connection: the end of a body that runs to the
    // close, or a cut answer.
    Status End();
    bool HeadDone() const;
    // After Done: the connection can carry another request.
    bool KeepAlive() const;
    std::string Error() const { return error_; }

  private:
    class Parser;
    void Fresh();

    std::shared_ptr<Parser> parser_;
    Transfer* transfer_ = nullptr;
    bool headOnly_ = false;
    std::string error_;
};

}  // namespace relay
