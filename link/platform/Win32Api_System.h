// The little the link asks of the system besides processes and input: the
// local calendar, durable file writes, executable names and the system's
// own charset tables. One interface; the backends live in platform/linux/
// and platform/windows/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Win32Api {

// The file name suffix of programs (".exe" on Windows, none elsewhere).
#ifdef _WIN32
inline constexpr const char* ExecutableSuffix = ".exe";
#else
inline constexpr const char* ExecutableSuffix = "";
#endif

// This process's id.
long CurrentProcessId();

// The local calendar reading of t.
std::tm LocalTime(std::time_t t);

// Creates file (it must not exist), writes content and flushes it to disk;
// false on any failure.
bool WriteAndFlush(const std::filesystem::path& file, std::string_view content);
// Renames from over to, replacing it, durably; false when not renamed.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// A whole file read without ever blocking on it: a FIFO, a device or a
// folder of that name is refused at once; a symlink is followed.
struct FileRead {
    enum class State { Missing, Read, Unreadable, NotAFile };
    State state = State::Missing;
    std::string text;
    std::string error;  // why it could not be read
};
FileRead ReadRegularFile(const std::filesystem::path& file);

// Text in a charset other than UTF-8/16 as UTF-8, through the system's
// tables; none when the system does not know the charset.
std::optional<std::string> FromCharset(const std::uint8_t* p, std::size_t n,
                                       const std::string& charset);

}  // namespace Win32Api
