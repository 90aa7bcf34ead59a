#include "ConfigFile.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

#include "LOL_JSON.h"
#include "platform/Win32Api_System.h"

namespace lol {

namespace {

// A name of its own for every attempt, so two writers never share a temp file.
std::filesystem::path TempPathFor(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    long pid = Win32Api::CurrentProcessId();
    std::filesystem::path temp = path;
    temp += ".tmp." + std::to_string(pid) + "." + std::to_string(counter++);
    return temp;
}

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::path temp = TempPathFor(path);
    if (Win32Api::WriteAndFlush(temp, content) && Win32Api::RenameOver(temp, path)) return true;
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
}

bool WriteConfigFile(const Config& config, const std::filesystem::path& path) {
    return ReplaceFileAtomically(path, LOL_JSON::ToJsonString(config));
}

std::optional<Config> ReadConfigFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    std::string text = std::move(buf).str();
    // Read as UTF-8 text: a byte-order mark that an editor added is no content.
    std::string_view body = text;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    return LOL_JSON::ToJson<Config>(body);
}

}  // namespace lol
