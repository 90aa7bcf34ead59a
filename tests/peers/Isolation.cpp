// Tests of whole programs look at the machine's process list (the client is
// found by name, stale relays are ended by name) and at port 8681. Where
// the system allows it, each test program runs in namespaces of its own
// (process ids, mounts, network), so fake clients and relays of tests
// running beside it are neither found nor ended. Elsewhere it runs as is.
#include "Isolation.h"

#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* kMarker = "TOLVANE_TEST_ISOLATED";

std::vector<std::string> UnshareArgs() {
    std::vector<std::string> args = {"unshare", "--pid", "--fork", "--mount-proc", "--net"};
    if (geteuid() != 0) args.push_back("--map-root-user");
    return args;
}

bool UnshareWorks() {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<std::string> args = UnshareArgs();
        args.push_back("true");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp("unshare", argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void LoopbackUp() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
        request.ifr_flags |= IFF_UP | IFF_RUNNING;
        ioctl(fd, SIOCSIFFLAGS, &request);
    }
    close(fd);
}

}  // namespace

namespace testpeers {

void EnterOwnNamespaces(int argc, char** argv) {
    if (std::getenv(kMarker)) {
        LoopbackUp();
    } else if (UnshareWorks()) {
        setenv(kMarker, "1", 1);
        std::vector<std::string> args = UnshareArgs();
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        args.push_back(n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]));
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        std::vector<char*> cargs;
        for (auto& a : args) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execvp("unshare", cargs.data());
        unsetenv(kMarker);  // exec failed: run here
    }
}

}  // namespace testpeers
