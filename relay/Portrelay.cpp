// Portrelay: forwards Tolvane's plain-HTTP requests to the game client's
// HTTPS API on the loopback address. Arguments are ignored.
#include <csignal>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "RelayServer.h"
#include "Upstream.h"

int main() {
#ifndef _WIN32
    // A caller that hangs up mid-answer must not end the relay.
    std::signal(SIGPIPE, SIG_IGN);
    // Room for every caller connection and its upstream connection.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
#endif
    relay::Upstream::GlobalInit();
    relay::RelayServer server;
    if (!server.Bind("127.0.0.1", 8681)) return 1;
    server.Serve();
    return 0;
}
