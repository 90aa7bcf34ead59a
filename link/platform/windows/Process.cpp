// Process services from the Win32 API; the command line is read out of the
// other process's memory through its PEB.
#include "platform/Win32Api_Process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: the other two need its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <system_error>

#include "text/Utf.h"

// The structures read out of the other process are declared with 64-bit
// layouts; a 32-bit build would read the wrong fields.
static_assert(sizeof(void*) == 8, "the Windows backend is built for 64-bit Windows only");

// The constants of Win32Native carry these names.
#undef PROCESS_VM_READ
#undef PROCESS_QUERY_INFORMATION

namespace Win32Api {
namespace Win32Native {

// ntdll's query, looked up at run time (no import library needed).
using NtQueryInformationProcessFn = LONG(WINAPI*)(HANDLE ProcessHandle,
                                                  ULONG ProcessInformationClass,
                                                  PVOID ProcessInformation,
                                                  ULONG ProcessInformationLength,
                                                  PULONG ReturnLength);

// Looks the function up once, on the first call, and keeps the result in a static whose
// initialisation is thread-safe. GetModuleHandleW takes no reference on ntdll, so there is nothing
// to free. A failed lookup is kept too: later calls return the same null, which Retrieve turns
// into -2.
NtQueryInformationProcessFn NtQueryInformationProcess() {
    static const NtQueryInformationProcessFn fn = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll ? reinterpret_cast<NtQueryInformationProcessFn>(reinterpret_cast<void*>(
                           GetProcAddress(ntdll, "NtQueryInformationProcess")))
                     : nullptr;
    }();
    return fn;
}

}  // namespace Win32Native

namespace {

// wchar_t is a UTF-16 unit on Windows: the link's one conversion serves.
std::wstring Wide(const std::string& s) {
    const std::u16string u = lol::Utf8ToUtf16(s);
    return std::wstring(u.begin(), u.end());
}

// len counts UTF-16 units, not bytes, and w needs no terminator. Callers with a terminated string
// pass wcslen, and CommandLineFromBuffer passes the size it collected.
std::string Utf8(const wchar_t* w, std::size_t len) {
    return lol::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w), len));
}

// Owns one kernel handle and closes it at the end of the scope, so early returns need no cleanup.
// Null is the one value treated as "no handle", which fits OpenProcess; a call that reports
// failure in another way needs its result turned into null first.
struct Handle {
    HANDLE h = nullptr;
    explicit Handle(HANDLE handle) : h(handle) {}
    // A copy would close the same handle a second time, perhaps after Windows had given its value
    // to another object.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h) CloseHandle(h);
    }
    explicit operator bool() const { return h != nullptr; }
};

// Folds A to Z only and ignores the locale. The bytes of non-ASCII UTF-8 characters must match
// exactly, so an accented capital does not equal its small letter.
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

// The process name as Windows tools show it: the image name without ".exe".
std::string ShortName(std::string image) {
    // The size must exceed 4, so an image called just ".exe" keeps its name instead of becoming
    // empty. "Notepad.EXE" has 11 characters, its last 4 match without regard to case, and it is
    // cut to the 7 of "Notepad".
    if (image.size() > 4 &&
        EqualsAsciiNoCase(std::string_view(image).substr(image.size() - 4), ".exe"))
        image.resize(image.size() - 4);
    return image;
}

// Quotes an argument when the splitting rules need it, so the started
// program receives exactly the arguments given.
void AppendArgument(std::wstring& line, const std::wstring& arg, bool always) {
    // An empty argument has to be quoted, or it would vanish between two spaces and shift the ones
    // after it.
    if (!always && !arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote, so they are counted until the next
        // character is known. Before a quote, each is doubled and one more escapes the quote: one
        // backslash and a quote become 1 * 2 + 1 = 3 backslashes and the quote. Before any other
        // character they are written as they were.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Trailing backslashes stand before the closing quote and must be doubled, or the last one
    // would escape it and the argument would run on into the next.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Carries the wanted process id into the EnumWindows callback and the window back out; found stays
// null when no window matches.
struct WindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindMainWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // A main window is taken to be a visible one without an owner, which leaves out dialogs owned
    // by another window. Returning FALSE ends the enumeration at the first match.
    if (pid == search->pid && GetWindow(hwnd, GW_OWNER) == nullptr && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

bool WaitExit(DWORD pid, DWORD ms) {
    Handle h(OpenProcess(SYNCHRONIZE, FALSE, pid));
    // An id that no longer exists counts as exited. Any other failure, such as denied access, says
    // nothing about the process and gives false.
    if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    // An ended process can still be opened while somebody holds a handle to it, so opening alone
    // proves nothing; the handle is signalled once the process has ended. With ms at 0 this is a
    // test that does not wait.
    return WaitForSingleObject(h.h, ms) == WAIT_OBJECT_0;
}

}  // namespace

// The name is compared with ShortName's result, so it must be given without ".exe". A failed
// snapshot gives an empty list, the same as no match.
std::vector<Process> GetProcessesByName(std::string_view name, bool ignoreCase) {
    std::vector<Process> found;
    Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snap.h == INVALID_HANDLE_VALUE) {
        // This call reports failure as INVALID_HANDLE_VALUE, not null; clearing it keeps the
        // destructor from closing a handle that was never opened.
        snap.h = nullptr;
        return found;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snap.h, &entry); ok; ok = Process32NextW(snap.h, &entry)) {
        std::string processName = ShortName(Utf8(entry.szExeFile, wcslen(entry.szExeFile)));
        if (ignoreCase ? EqualsAsciiNoCase(processName, name) : processName == name)
            found.push_back(
                Process{static_cast<std::int32_t>(entry.th32ProcessID), std::move(processName)});
    }
    std::sort(found.begin(), found.end(),
              [](const Process& a, const Process& b) { return a.Id < b.Id; });
    return found;
}

std::optional<Process> Start(const std::string& fileName, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory) {
    std::wstring application = Wide(fileName);
    std::wstring line;
    // The program name is quoted even without spaces and goes first, since the started program
    // expects its own name as argument 0.
    AppendArgument(line, application, true);
    for (auto& a : arguments) {
        line += L' ';
        AppendArgument(line, Wide(a), false);
    }
    std::wstring dir = Wide(workingDirectory);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, hence the mutable line.data(). With the
    // application passed separately, there is no search along PATH and no ".exe" is added. An
    // empty working directory becomes null, and the child then starts in the caller's current one.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi))
        return std::nullopt;
    // Closing these handles does not end the process; it only gives up this program's references.
    // Later calls find the process again by its id.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Both separators count. In "C:/games/app.exe" the last slash is at 8, so the name is
    // "app.exe" and then "app".
    auto slash = fileName.find_last_of("/\\");
    return Process{static_cast<std::int32_t>(pi.dwProcessId),
                   ShortName(slash == std::string::npos ? fileName : fileName.substr(slash + 1))};
}

bool CloseMainWindow(const Process& process) {
    WindowSearch search{static_cast<DWORD>(process.Id), nullptr};
    EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&search));
    // EnumWindows also returns FALSE when the callback stops it, so success is read from found.
    // The message is only posted, and the program may refuse it or ask the user first; false can
    // therefore mean that it is still running after the one-second wait.
    if (!search.found || !PostMessageW(search.found, WM_CLOSE, 0, 0)) return false;
    return WaitExit(static_cast<DWORD>(process.Id), 1000);
}

bool Kill(const Process& process) {
    Handle h(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(process.Id)));
    if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
    // Terminating a process that has already ended fails, so a failure counts only if the handle
    // is not signalled yet.
    if (!TerminateProcess(h.h, 1) && WaitForSingleObject(h.h, 0) != WAIT_OBJECT_0) return false;
    // TerminateProcess returns before the process is gone, so true is given only once the end is
    // seen, within two seconds.
    return WaitForSingleObject(h.h, 2000) == WAIT_OBJECT_0;
}

bool HasExited(const Process& process) {
    return WaitExit(static_cast<DWORD>(process.Id), 0);
}

// Follows addresses that are valid only in the other process: basic information, PEB, process
// parameters, then the text buffer. Each step needs the one before it, and a negative code tells
// which failed: -1 open, -2 query, -3 no PEB address, -4 PEB, -5 parameters, -6 text. commandLine
// holds a value only when 0 is returned.
std::int32_t Retrieve(const Process& process, std::optional<std::string>& commandLine) {
    commandLine.reset();
    Handle h(OpenProcess(Win32Native::PROCESS_QUERY_INFORMATION | Win32Native::PROCESS_VM_READ,
                         FALSE, static_cast<DWORD>(process.Id)));
    if (!h) return -1;
    auto handle = reinterpret_cast<Win32Native::ProcessHandle>(h.h);

    // The buffers are owned here and released on every path, as is the handle.
    std::vector<std::uint8_t> info(sizeof(Win32Native::ProcessBasicInformation));
    auto query = Win32Native::NtQueryInformationProcess();
    ULONG returned = 0;
    if (!query || query(h.h, Win32Native::PROCESS_BASIC_INFORMATION, info.data(),
                        static_cast<ULONG>(info.size()), &returned) != 0)
        return -2;
    Win32Native::ProcessBasicInformation pbi;
    std::memcpy(&pbi, info.data(), sizeof pbi);
    if (pbi.PebBaseAddress == 0) return -3;

    Win32Native::PEB peb;
    if (!ReadStructFromProcessMemory(handle, pbi.PebBaseAddress, peb)) return -4;
    Win32Native::RtlUserProcessParameters parameters;
    if (!ReadStructFromProcessMemory(handle, peb.ProcessParameters, parameters)) return -5;

    // MaximumLength is the buffer's capacity in bytes and can exceed the text, so
    // CommandLineFromBuffer has to find the end itself.
    std::vector<std::uint8_t> text(parameters.CommandLine.MaximumLength);
    std::size_t read = 0;
    if (!Win32Native::ReadProcessMemoryBytes(handle, parameters.CommandLine.Buffer, text.data(),
                                             text.size(), read))
        return -6;
    commandLine = Win32Native::CommandLineFromBuffer(text.data(), read);
    return 0;
}

std::vector<std::string> CommandLineToArgs(const std::optional<std::string>& commandLine) {
    std::vector<std::string> args;
    // CommandLineToArgvW answers an empty string with the path of the current program, so an empty
    // line must not reach it.
    if (!commandLine || commandLine->empty()) return args;
    std::wstring wide = Wide(*commandLine);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
    if (!argv)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CommandLineToArgvW");
    for (int i = 0; i < argc; ++i) args.push_back(Utf8(argv[i], wcslen(argv[i])));
    // The pointers and their strings are one block, so a single LocalFree releases them all, after
    // the copies are made.
    LocalFree(argv);
    return args;
}

namespace Win32Native {

// bytesRead is set on success and on failure alike, but the buffer is to be used only after true.
bool ReadProcessMemoryBytes(ProcessHandle process, std::uint64_t address, void* buffer,
                            std::size_t size, std::size_t& bytesRead) {
    SIZE_T read = 0;
    BOOL ok = ::ReadProcessMemory(reinterpret_cast<HANDLE>(process),
                                  reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)),
                                  buffer, size, &read);
    bytesRead = static_cast<std::size_t>(read);
    return ok != FALSE;
}

std::string CommandLineFromBuffer(const std::uint8_t* bytes, std::size_t size) {
    std::wstring w;
    // Joins two bytes per unit, low byte first: 2D 4E gives 0x4E2D. The k + 1 test drops an odd
    // last byte, so a size of 5 yields at most two units and a size of 0 or 1 an empty string.
    for (std::size_t k = 0; k + 1 < size; k += 2) {
        wchar_t c = static_cast<wchar_t>(bytes[k] | (bytes[k + 1] << 8));
        if (c == L'\0') break;
        w += c;
    }
    return Utf8(w.data(), w.size());
}

}  // namespace Win32Native
}  // namespace Win32Api
