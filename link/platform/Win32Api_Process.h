// Process services of the link: listing processes by name, reading another
// process's command line, starting and ending processes. One interface; the
// backend for the build's platform lives in platform/linux/ or
// platform/windows/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Win32Api {

// One process of the local machine, as listed.
struct Process {
    std::int32_t Id = 0;
    // The executable's file name (without ".exe" on Windows).
    std::string ProcessName;
};

// Every process whose name equals name: exact and case-sensitive unless
// ignoreCase (ASCII letters only). Listed in ascending process id.
std::vector<Process> GetProcessesByName(std::string_view name, bool ignoreCase = false);

// Starts fileName directly (no shell) with the given arguments, each passed
// as one argument, in workingDirectory (the caller's when empty). None when
// the program could not be started.
std::optional<Process> Start(const std::string& fileName, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory = {});

// Asks the process to end (Windows: WM_CLOSE to its main window; Linux:
// SIGTERM). True only when the request was delivered and the process ended.
bool CloseMainWindow(const Process& process);
// Ends the process at once and waits (briefly) until it is gone. True when
// it is gone afterwards.
bool Kill(const Process& process);
// Whether the process has ended (an unknown id counts as ended).
bool HasExited(const Process& process);

// Reads the command line of process. 0 on success, with commandLine set;
// a negative code otherwise (see ErrorToString), with commandLine absent.
std::int32_t Retrieve(const Process& process, std::optional<std::string>& commandLine);

// The text of a result code of Retrieve.
std::string ErrorToString(std::int32_t code);

// Splits a command line by the Windows rules (quotes, backslashes before
// quotes). An absent or empty command line gives an empty list.
std::vector<std::string> CommandLineToArgs(const std::optional<std::string>& commandLine);

#ifndef _WIN32
// One Windows-style line of these arguments, each in double quotes, that
// CommandLineToArgs splits back into the same arguments (the program name
// loses any double quote it holds). What Retrieve gives on this platform.
std::string QuoteCommandLine(const std::vector<std::string>& args);
#endif

namespace Win32Native {

// The 64-bit layouts of the structures read out of the other process.
struct UnicodeString {
    std::uint16_t Length;         // bytes in use
    std::uint16_t MaximumLength;  // bytes of the buffer
    std::uint32_t Padding_;       // alignment of Buffer in native memory
    std::uint64_t Buffer;         // UTF-16 text in the other process
};
static_assert(sizeof(UnicodeString) == 16);

struct ProcessBasicInformation {
    std::uint64_t Reserved1;
    std::uint64_t PebBaseAddress;
    std::uint64_t Reserved2[2];
    std::uint64_t UniqueProcessId;
    std::uint64_t Reserved3;
};
static_assert(sizeof(ProcessBasicInformation) == 48);

struct PEB {
    std::uint64_t Reserved[4];
    std::uint64_t ProcessParameters;
};
static_assert(sizeof(PEB) == 40);

struct RtlUserProcessParameters {
    std::uint8_t Reserved1[16];
    std::uint64_t Reserved2[10];
    UnicodeString ImagePathName;
    UnicodeString CommandLine;
};
static_assert(sizeof(RtlUserProcessParameters) == 128);

// windows.h has macros of the same names.
#pragma push_macro("PROCESS_VM_READ")
#pragma push_macro("PROCESS_QUERY_INFORMATION")
#undef PROCESS_VM_READ
#undef PROCESS_QUERY_INFORMATION
constexpr std::uint32_t PROCESS_BASIC_INFORMATION = 0;
constexpr std::uint32_t PROCESS_VM_READ = 0x10;
constexpr std::uint32_t PROCESS_QUERY_INFORMATION = 0x400;
#pragma pop_macro("PROCESS_QUERY_INFORMATION")
#pragma pop_macro("PROCESS_VM_READ")

// An opened process: a Windows HANDLE, or the process id on Linux.
using ProcessHandle = std::intptr_t;

// Reads size bytes at address of the other process into buffer; bytesRead
// gets how many arrived. False when the read failed.
bool ReadProcessMemoryBytes(ProcessHandle process, std::uint64_t address, void* buffer,
                            std::size_t size, std::size_t& bytesRead);

// The UTF-16 text in a command-line buffer, up to its first NUL and never
// beyond the bytes given, as UTF-8.
std::string CommandLineFromBuffer(const std::uint8_t* bytes, std::size_t size);

}  // namespace Win32Native

// Reads a whole T at address of the other process. On failure out is all
// zero and the result false.
template <class T>
bool ReadStructFromProcessMemory(Win32Native::ProcessHandle process, std::uint64_t address,
                                 T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::vector<std::uint8_t> buffer(sizeof(T));
    std::size_t read = 0;
    if (Win32Native::ReadProcessMemoryBytes(process, address, buffer.data(), buffer.size(), read) &&
        read == sizeof(T)) {
        std::memcpy(&out, buffer.data(), sizeof(T));
        return true;
    }
    std::memset(&out, 0, sizeof(T));
    return false;
}

}  // namespace Win32Api
