/*
 * Runs the Tolvane program as a child process in a temporary directory and lets tests watch it
 * through its output. The constructor lays out the directory, start() launches the child with its
 * output going to output.txt, and statuses() picks the status lines out of that file. The file is
 * read afresh on every call, so the waiting methods simply poll it and keep no position between
 * calls.
 */
#include "ShellHarness.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace shelltest {

Tolvane::Tolvane() {
    fs::create_directories(dir() / "Proxy");
    // A copy, so the relay this run starts is told apart by its file.
    fs::copy_file(PORTRELAY_BIN, dir() / "Proxy" / "Portrelay",
                  fs::copy_options::overwrite_existing);
}

Tolvane::~Tolvane() {
    stop();
    // Must run while the directory still exists: Linux adds " (deleted)" to the exe link of a
    // removed file, which would no longer match. Members are destroyed after this body, so the
    // path is still valid here.
    for (int pid : ProcessesOf(dir() / "Proxy" / "Portrelay")) ::kill(pid, SIGKILL);
}

void Tolvane::writeConfig(const std::string& text) const {
    testpeers::WriteFile(dir() / "Config.json", text);
}

std::string Tolvane::readFile(const std::string& name) const {
    return testpeers::ReadFile(dir() / name);
}

void Tolvane::start(const testpeers::EnvList& extraEnv) {
    testpeers::EnvList env = {{"QT_QPA_PLATFORM", "offscreen"}, {"TOLVANE_STATUS_STDOUT", "1"}};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    process_.redirectOutput(dir() / "output.txt");
    if (!process_.start(TOLVANE_OUT_DIR "/Tolvane", {}, dir().string(), env))
        throw std::runtime_error("Tolvane did not start");
}

std::optional<int> Tolvane::stop() {
    // Without a running child there is no exit status to report.
    if (process_.pid() <= 0) return std::nullopt;
    return process_.terminate(10000);
}

std::vector<std::string> Tolvane::statuses() const {
    std::vector<std::string> out;
    std::istringstream in(readFile("output.txt"));
    const std::string prefix = "GameStateStr: ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

std::string Tolvane::statusText() const {
    std::string out;
    for (const auto& s : statuses()) out += (out.empty() ? "" : " | ") + s;
    return out;
}

// Counts from the start of the output, so earlier matches count too: to see a second "X", pass
// times = 2. The check comes before the deadline test, so it happens at least once even with a
// zero timeout.
bool Tolvane::waitForStatus(const std::string& text, int timeoutMs, size_t times) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        size_t seen = 0;
        for (const auto& s : statuses()) seen += s == text;
        if (seen >= times) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// Repeated texts count as well. With after = 3 and count = 2 it returns once five lines exist.
bool Tolvane::waitForPasses(size_t after, size_t count, int timeoutMs) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (statuses().size() >= after + count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::vector<int> ProcessesOf(const fs::path& file) {
    std::vector<int> out;
    std::error_code ec;
    // The exe links hold resolved paths, so the wanted path is resolved before comparing.
    const fs::path wanted = fs::weakly_canonical(file, ec);
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Skips entries such as "self", on which stoi would throw.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may exit mid-scan or deny access to its link; it is then passed over.
        std::error_code lec;
        fs::path exe = fs::read_symlink(entry.path() / "exe", lec);
        if (!lec && exe == wanted) out.push_back(std::stoi(name));
    }
    return out;
}

std::vector<std::string> ClientArgs(int port, const std::string& token, const std::string& scenario,
                                    const std::string& requestLog) {
    auto args = testpeers::RealClientArgs(port, token);
    args.insert(args.end(), {"--scenario=" + scenario, "--request-log=" + requestLog});
    return args;
}

}  // namespace shelltest
