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
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Win32Api.h"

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
    std::string error;
    return ReplaceFileAtomically(path, content, error);
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content, std::string& error) {
    // Renaming over a symlink would replace the link with a plain file and
    // leave its target old: the target is what gets replaced.
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        auto resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved;
    }
    std::filesystem::path temp = TempPathFor(target);
    errno = 0;
    bool written = WriteAndFlush(temp, content);
    if (written && RenameOver(temp, target)) return true;
    error = std::string(written ? "rename: " : "write: ") + std::strerror(errno ? errno : EIO);
    std::filesystem::remove(temp, ec);
    return false;
}

bool WriteConfigFile(const Config& config, const std::filesystem::path& path) {
    return ReplaceFileAtomically(path, LOL_JSON::ToJsonString(config));
}

bool WriteConfigFile(const Config& config, const std::filesystem::path& path, std::string& error) {
    return ReplaceFileAtomically(path, LOL_JSON::ToJsonString(config), error);
}

ConfigFileRead LoadConfigFile(const std::filesystem::path& path) {
    ConfigFileRead out;
#ifdef _WIN32
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return out;
    if (!std::filesystem::is_regular_file(status)) {
        out.state = ConfigFileRead::State::NotAFile;
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.state = ConfigFileRead::State::Unreadable;
        out.error = "cannot open";
        return out;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    out.text = std::move(buf).str();
#else
    // Opened without blocking and looked at before any read: opening a FIFO
    // for reading would otherwise wait for a writer for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return out;
        out.state = ConfigFileRead::State::Unreadable;
        out.error = std::strerror(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.state = ConfigFileRead::State::NotAFile;
        return out;
    }
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.state = ConfigFileRead::State::Unreadable;
            out.error = std::strerror(errno);
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        out.text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
#endif
    out.config = ReadConfigText(out.text);
    out.state = out.config ? ConfigFileRead::State::Read : ConfigFileRead::State::Invalid;
    return out;
}

bool BackupConfigText(std::string_view content, std::string& error, const std::filesystem::path& backup) {
    if (!ReplaceFileAtomically(backup, content, error)) return false;
    // A full disk can leave a short file behind a write that looked fine.
    std::error_code ec;
    auto size = std::filesystem::file_size(backup, ec);
    if (ec || size != content.size()) {
        error = "backup holds " + (ec ? std::string("nothing") : std::to_string(size)) + " of " +
                std::to_string(content.size()) + " bytes";
        return false;
    }
    return true;
}

void RemoveStaleTempFiles(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const std::string prefix = path.filename().string() + ".tmp.";
#ifdef _WIN32
    const long self = static_cast<long>(GetCurrentProcessId());
#else
    const long self = static_cast<long>(getpid());
#endif
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // <pid>.<n>: both decimal.
        const std::string rest = name.substr(prefix.size());
        const auto dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 >= rest.size() ||
            rest.find_first_not_of("0123456789.") != std::string::npos || rest.find('.', dot + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        // Saves happen at exit only, so one of this process is never live now.
        if (pid != self && !Win32Api::HasExited(Win32Api::Process{static_cast<std::int32_t>(pid), {}})) continue;
        std::error_code removeError;
        std::filesystem::remove(it->path(), removeError);
    }
}

std::optional<Config> ReadConfigFile(const std::filesystem::path& path) { return LoadConfigFile(path).config; }

std::optional<Config> ReadConfigText(std::string_view text) {
    // Read as UTF-8 text: a byte-order mark that an editor added is no content.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return LOL_JSON::ToJson<Config>(text);
}

}  // namespace lol
