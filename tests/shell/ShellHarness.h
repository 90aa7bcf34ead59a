// The real Tolvane program in a working directory of its own (with
// Proxy/Portrelay), started on the offscreen platform with its status lines
// on stdout, plus what the tests read back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestPeers.h"

namespace shelltest {

class Tolvane {
  public:
    Tolvane();
    ~Tolvane();  // stops Tolvane and the relay it started

    const std::filesystem::path& dir() const { return dir_.path(); }
    void writeConfig(const std::string& text) const;
    std::string readFile(const std::string& name) const;

    // extraEnv e.g. {"QT_QPA_PLATFORM", "xcb"} for a real window.
    void start(const testpeers::EnvList& extraEnv = {});
    // SIGTERM and wait; the exit status.
    std::optional<int> stop();

    // Every status line so far, in order.
    std::vector<std::string> statuses() const;
    // The status lines joined by " | ", for failure messages.
    std::string statusText() const;
    // Waits until the status line has shown text at least `times` times in all.
    bool waitForStatus(const std::string& text, int timeoutMs = 20000, size_t times = 1) const;
    // Waits until `count` further status lines have come after the first `after`.
    bool waitForPasses(size_t after, size_t count, int timeoutMs = 20000) const;
    testpeers::ChildProcess& process() { return process_; }

  private:
    testpeers::TempDir dir_{"shell"};
    testpeers::ChildProcess process_;
};

// Processes whose executable is file (resolved), by id.
std::vector<int> ProcessesOf(const std::filesystem::path& file);
// The real client's argument forms for a hand-started fake client.
std::vector<std::string> ClientArgs(int port, const std::string& token, const std::string& scenario,
                                    const std::string& requestLog);

}  // namespace shelltest
