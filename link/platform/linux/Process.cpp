// Process services from procfs and POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Win32Api_Process.h"
#include "text/Utf.h"

namespace Win32Api {
namespace {

std::string ProcPath(std::int32_t pid, const char* entry) {
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

std::string BaseName(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The executable's file name; argv[0] when the link cannot be read (another
// user's process). Not "comm": the kernel cuts it at 15 characters.
std::optional<std::string> ProcessNameOf(std::int32_t pid) {
    char target[4096];
    ssize_t n = readlink(ProcPath(pid, "exe").c_str(), target, sizeof target);
    if (n > 0) {
        std::string_view path(target, static_cast<std::size_t>(n));
        constexpr std::string_view deleted = " (deleted)";
        if (path.size() > deleted.size() && path.ends_with(deleted))
            path.remove_suffix(deleted.size());
        return BaseName(path);
    }
    auto cmdline = ReadWholeFile(ProcPath(pid, "cmdline"));
    if (!cmdline || cmdline->empty()) return std::nullopt;  // kernel thread or zombie
    return BaseName(std::string_view(cmdline->c_str()));
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Windows quoting of one argument, so CommandLineToArgs gives it back.
void AppendQuoted(std::string& out, std::string_view arg) {
    out += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
}

// The processes this program started itself: only these are reaped here, so
// a child that other code waits for is left to that code.
std::mutex g_childrenMutex;
std::set<pid_t> g_children;

bool IsOwnChild(pid_t pid) {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    return g_children.count(pid) != 0;
}

void ForgetChild(pid_t pid) {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    g_children.erase(pid);
}

bool Gone(pid_t pid) {
    if (pid <= 0) return true;
    if (IsOwnChild(pid)) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            ForgetChild(pid);
            return true;
        }
        return false;
    }
    auto stat = ReadWholeFile(ProcPath(pid, "stat"));
    if (!stat) return true;
    // State follows the parenthesised name, which may itself hold ')'.
    auto close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) return true;
    char state = (*stat)[close + 2];
    return state == 'Z' || state == 'X';
}

bool WaitGone(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!Gone(pid)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

std::vector<Process> GetProcessesByName(std::string_view name, bool ignoreCase) {
    std::vector<std::int32_t> ids;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* e = readdir(dir)) {
            const char* s = e->d_name;
            if (!*s ||
                !std::all_of(s, s + std::strlen(s), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            ids.push_back(static_cast<std::int32_t>(std::strtol(s, nullptr, 10)));
        }
        closedir(dir);
    }
    std::sort(ids.begin(), ids.end());
    std::vector<Process> found;
    for (auto pid : ids) {
        auto processName = ProcessNameOf(pid);
        if (!processName) continue;
        if (ignoreCase ? EqualsAsciiNoCase(*processName, name) : *processName == name)
            found.push_back(Process{pid, std::move(*processName)});
    }
    return found;
}

std::optional<Process> Start(const std::string& fileName, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory) {
    // Everything the child touches is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> argvText;
    argvText.push_back(fileName);
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) return std::nullopt;

    pid_t pid = fork();
    if (pid < 0) {
        close(errPipe[0]);
        close(errPipe[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
        // Our sockets and files stay ours.
        syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
        int err = 0;
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) err = errno;
        if (err == 0) {
            execv(fileName.c_str(), argv.data());
            err = errno;
        }
        ssize_t ignored = write(errPipe[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    close(errPipe[1]);
    int childErr = 0;
    ssize_t n;
    do {
        n = read(errPipe[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    close(errPipe[0]);
    if (n > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        return std::nullopt;
    }
    {
        std::lock_guard<std::mutex> lock(g_childrenMutex);
        g_children.insert(pid);
    }
    return Process{static_cast<std::int32_t>(pid), BaseName(fileName)};
}

bool CloseMainWindow(const Process& process) {
    if (process.Id <= 0 || kill(process.Id, SIGTERM) != 0) return false;
    return WaitGone(process.Id, std::chrono::milliseconds(1000));
}

bool Kill(const Process& process) {
    if (process.Id <= 0) return false;
    if (kill(process.Id, SIGKILL) != 0 && errno != ESRCH) return false;
    return WaitGone(process.Id, std::chrono::milliseconds(2000));
}

bool HasExited(const Process& process) {
    return Gone(process.Id);
}

std::int32_t Retrieve(const Process& process, std::optional<std::string>& commandLine) {
    commandLine.reset();
    int fd = open(ProcPath(process.Id, "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::string raw;
    char chunk[4096];
    bool failed = false;
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        raw.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    if (failed || raw.empty()) return -6;
    if (raw.back() == '\0') raw.pop_back();

    std::vector<std::string> args;
    std::size_t start = 0;
    while (start <= raw.size()) {
        auto end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        args.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    commandLine = QuoteCommandLine(args);
    return 0;
}

std::string QuoteCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i == 0) {
            // The program name takes no escapes: quotes delimit it and a
            // backslash is plain, and a Windows path holds no quote.
            line += '"';
            for (char c : args[0])
                if (c != '"') line += c;
            line += '"';
        } else {
            line += ' ';
            AppendQuoted(line, args[i]);
        }
    }
    return line;
}

std::vector<std::string> CommandLineToArgs(const std::optional<std::string>& commandLine) {
    std::vector<std::string> args;
    if (!commandLine || commandLine->empty()) return args;
    const std::string& s = *commandLine;
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };

    // The program name: quotes delimit it, backslashes are plain.
    std::string first;
    if (s[0] == '"') {
        i = 1;
        while (i < s.size() && s[i] != '"') first += s[i++];
        if (i < s.size()) ++i;
    } else {
        while (i < s.size() && !isSpace(s[i])) first += s[i++];
    }
    args.push_back(std::move(first));

    for (;;) {
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i >= s.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < s.size() && (quoted || !isSpace(s[i]))) {
            if (s[i] == '\\') {
                std::size_t n = 0;
                while (i < s.size() && s[i] == '\\') ++n, ++i;
                if (i < s.size() && s[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (s[i] == '"') {
                ++i;
                if (quoted && i < s.size() && s[i] == '"') {
                    arg += '"';  // "" inside quotes: a quote, and the quoted run ends
                    ++i;
                }
                quoted = !quoted;
            } else {
                arg += s[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

namespace Win32Native {

bool ReadProcessMemoryBytes(ProcessHandle process, std::uint64_t address, void* buffer,
                            std::size_t size, std::size_t& bytesRead) {
    bytesRead = 0;
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), size};
    ssize_t n = process_vm_readv(static_cast<pid_t>(process), &local, 1, &remote, 1, 0);
    if (n < 0) return false;
    bytesRead = static_cast<std::size_t>(n);
    return true;
}

std::string CommandLineFromBuffer(const std::uint8_t* bytes, std::size_t size) {
    return lol::Utf16BytesToUtf8(bytes, size, false, true);
}

}  // namespace Win32Native
}  // namespace Win32Api
