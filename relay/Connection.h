#pragma once
// One caller connection: reads its requests one after another, answers or
// forwards each, and owns everything that request needs until it is answered.
#include <atomic>
#include <memory>
#include <string>

#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "RequestReader.h"

namespace relay {

class Transfer;
class Upstream;

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(boost::asio::ip::tcp::socket socket, Upstream& upstream,
               std::atomic<int>& clientPort);
    ~Connection();
    // Call on the socket's own executor.
    void Start();
    // Connections open right now, over all threads.
    static int Open();

  private:
    void WaitForRequest();
    void ReadMore();
    void OnRead(const boost::system::error_code& ec, std::size_t n);
    void Parse();
    void Handle(Request request);
    void OnUpstream();
    void Write(std::string answer);
    // Writes what the socket takes now, leaving the rest in `buffers`; true
    // when the connection failed.
    template <class Buffers>
    bool WriteNow(Buffers& buffers);
    void WriteBody(std::string prefix, std::string bytes);
    void Finish();
    void Close();  // after an answer: lets the caller read it first
    void Drain();
    // Deadlines are checked by a coarse tick, so that the many reads and
    // writes of a request do not each move a timer.
    enum class Wait { None, Idle, Head, Progress, Drain };
    void Expect(Wait wait);
    void Tick();
    void Shut();

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer tick_;
    Wait wait_ = Wait::None;
    std::chrono::steady_clock::time_point since_;
    Upstream& upstream_;
    std::atomic<int>& clientPort_;
    boost::beast::flat_buffer in_;
    RequestReader reader_;
    std::shared_ptr<Transfer> transfer_;
    std::string out_, outBody_;
    std::size_t drained_ = 0;
    int inlineDepth_ = 0;
    bool headTimed_ = false;
    bool continued_ = false;  // "100 Continue" sent for this request
    bool keepAlive_ = true;
    bool streaming_ = false, chunked_ = false, writing_ = false;
};

}  // namespace relay
