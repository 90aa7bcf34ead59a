#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

// The scripted answers of one scenario folder (DIR/routes.json).
class RouteTable {
  public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType;
        int delayMs = 0;
        long long truncateAfter = -1;  // bytes sent before the connection closes; -1 = all
        int dripMs = 0;                // pause between small pieces of the body
    };

    explicit RouteTable(std::filesystem::path dir);

    // Re-reads routes.json when the file changed since the last read. The
    // answer comes from the first matching route, none when no route matches.
    std::optional<Answer> answer(const std::string& method, const std::string& path,
                                 const std::string& query);

  private:
    struct Response {
        int status = 200;
        std::optional<std::string> body;
        std::optional<std::string> bodyFile;
        int repeat = 1;
        int delayMs = 0;
        std::string contentType;
        std::optional<std::pair<std::string, long long>> bodyRepeat;
        long long truncateAfter = -1;
        int dripMs = 0;
    };
    struct Route {
        std::string method;
        std::optional<std::string> path;
        std::optional<std::regex> pathRegex;
        std::optional<std::string> query;
        std::vector<Response> responses;
        long served = 0;
    };
    struct FileStamp {
        bool exists = false;
        std::int64_t mtimeNs = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void reloadIfChanged();
    static std::vector<Route> Parse(const std::string& text);

    std::filesystem::path dir_;
    std::mutex mutex_;
    FileStamp stamp_;
    std::vector<Route> routes_;
};
