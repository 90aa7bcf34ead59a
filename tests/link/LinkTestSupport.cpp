#include "LinkTestSupport.h"

namespace fs = std::filesystem;

namespace linktest {

fs::path CopyProgram(const fs::path& from, const fs::path& dir, const std::string& fileName) {
    fs::create_directories(dir);
    fs::path to = dir / fileName;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
    return to;
}

WorkDir::WorkDir(std::string_view prefix) : dir_(prefix), previous_(fs::current_path()) {
    fs::current_path(dir_.path());
}

WorkDir::~WorkDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

std::vector<std::string> ClientArgs(int port, const std::string& token,
                                    const std::string& scenarioDir, const std::string& mode) {
    auto args = testpeers::RealClientArgs(port, token);
    args.insert(args.end(), {"--scenario=" + scenarioDir, "--mode=" + mode});
    return args;
}

}  // namespace linktest
