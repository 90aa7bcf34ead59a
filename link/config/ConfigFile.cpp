#include "ConfigFile.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

#include "LOL_JSON.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace lol {

namespace {

// A name of its own for every attempt, so two writers never share a temp file.
std::filesystem::path TempPathFor(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    unsigned long pid = GetCurrentProcessId();
#else
    long pid = static_cast<long>(getpid());
#endif
    std::filesystem::path temp = path;
    temp += ".tmp." + std::to_string(pid) + "." + std::to_string(counter++);
    return temp;
}

#ifdef _WIN32

bool WriteAndFlush(const std::filesystem::path& temp, std::string_view content) {
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    while (ok && !content.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        ok = WriteFile(h, content.data(), chunk, &written, nullptr) && written > 0;
        content.remove_prefix(written);
    }
    ok = ok && FlushFileBuffers(h);
    return CloseHandle(h) && ok;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

bool WriteAndFlush(const std::filesystem::path& temp, std::string_view content) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && !content.empty()) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) content.remove_prefix(static_cast<std::size_t>(n));
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // Make the rename itself durable; the file is already replaced either way.
    std::filesystem::path dir = to.parent_path();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

#endif

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::path temp = TempPathFor(path);
    if (WriteAndFlush(temp, content) && RenameOver(temp, path)) return true;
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
    return ReadConfigText(std::move(buf).str());
}

std::optional<Config> ReadConfigText(std::string_view text) {
    // Read as UTF-8 text: a byte-order mark that an editor added is no content.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return LOL_JSON::ToJson<Config>(text);
}

}  // namespace lol
