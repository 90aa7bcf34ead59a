#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Win32Api_System.h"
#include "text/Utf.h"

namespace Win32Api {

long CurrentProcessId() {
    return static_cast<long>(getpid());
}

FileRead ReadRegularFile(const std::filesystem::path& file) {
    FileRead out;
    // Opened without blocking and looked at before any read: opening a FIFO
    // for reading would otherwise wait for a writer for ever.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return out;
        out.state = FileRead::State::Unreadable;
        out.error = std::strerror(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.state = FileRead::State::NotAFile;
        return out;
    }
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.state = FileRead::State::Unreadable;
            out.error = std::strerror(errno);
            out.text.clear();
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        out.text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out.state = FileRead::State::Read;
    return out;
}

std::tm LocalTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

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

// Any other charset through iconv; none when iconv does not know it.
std::optional<std::string> FromCharset(const std::uint8_t* p, std::size_t n,
                                       const std::string& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
    std::size_t inLeft = n;
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, sizeof buffer - oLeft);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            lol::AppendUtf8(out, 0xFFFD);
            if (errno == EINVAL) break;  // cut short at the end
            ++in;                        // a byte that does not belong here
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace Win32Api
