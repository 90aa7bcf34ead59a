// Shared pieces of the link tests: copies of peer programs under other
// names, and a working directory of the test's own.
#pragma once

#include <filesystem>
#include <string>

#include "TestPeers.h"

namespace linktest {

// Copies a program into dir under fileName (a copy, not a link, so the
// process's executable file carries that name).
std::filesystem::path CopyProgram(const std::filesystem::path& from,
                                  const std::filesystem::path& dir, const std::string& fileName);

// Makes a fresh temp dir the process's working directory for its lifetime.
class WorkDir {
  public:
    explicit WorkDir(std::string_view prefix = "linkwd");
    ~WorkDir();
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    testpeers::TempDir dir_;
    std::filesystem::path previous_;
};

// The real argument forms of the client, for a copy started by hand.
std::vector<std::string> ClientArgs(int port, const std::string& token,
                                    const std::string& scenarioDir,
                                    const std::string& mode = "client");

}  // namespace linktest
