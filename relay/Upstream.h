#pragma once
// The outbound side: forwards each request to the game client over the road
// its port speaks, HTTP/1.1 on connections of the relay's own or h2 through
// libcurl, as the client chose by ALPN in its first handshake.
#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>

#include "Transfer.h"

namespace relay {

class CurlRoad;
class Http1Road;

class Upstream {
  public:
    // Runs its transfers on `loop`'s thread; every call is made there too.
    explicit Upstream(boost::asio::io_context& loop);
    ~Upstream() = delete;  // lives as long as the process
    static void GlobalInit();

    // Starts a forward; `notify` is called when there is something to take,
    // until the transfer is done: with true where the transfer must not be
    // touched (post, then take), with false where it may be.
    std::shared_ptr<Transfer> Start(Outbound request, std::function<void(bool)> notify);
    // Lets a transfer just started go out, once its caller holds it.
    void Kick();

  private:
    CurlRoad* curl_;
    Http1Road* http1_;
};

}  // namespace relay
