#pragma once
// The relay's listening side: takes connections on 127.0.0.1:8681 and hands
// each to one of a few event loops, each with its own upstream.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace relay {

class Upstream;

class RelayServer {
  public:
    RelayServer();
    // False when the address cannot be taken (another relay listens there).
    bool Bind(const std::string& host, int port);
    // Serves until the process ends.
    void Serve();

  private:
    void Accept();

    std::vector<std::unique_ptr<boost::asio::io_context>> loops_;
    std::vector<Upstream*> upstreams_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    std::size_t next_ = 0;
    // The game client's API port; 0 until the first port request.
    std::atomic<int> clientPort_{0};
};

}  // namespace relay
