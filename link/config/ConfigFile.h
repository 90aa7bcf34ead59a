// Reading and writing the settings file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "records/Settings.h"

namespace lol {

// Relative: the file lives in the working directory.
inline constexpr const char* ConfigFileName = "Config.json";

// The file's record; none when the file is missing, unreadable or not a
// valid Config.
std::optional<Config> ReadConfigFile(const std::filesystem::path& path = ConfigFileName);

// What reading the settings file found.
struct ConfigFileRead {
    enum class State { Missing, Read, Invalid, Unreadable, NotAFile };
    State state = State::Missing;
    std::optional<Config> config;  // State::Read
    std::string text;              // the bytes read (Read, Invalid)
    std::string error;             // why it could not be read (Unreadable)
};

// Reads the file without ever blocking on it: a FIFO, a device or a folder
// of that name is refused at once (NotAFile); a symlink is followed.
ConfigFileRead LoadConfigFile(const std::filesystem::path& path = ConfigFileName);

// Keeps content as backup (Config.json.bad beside path) and checks that the
// backup holds all of it. False, with error set, otherwise.
bool BackupConfigText(std::string_view content, std::string& error,
                      const std::filesystem::path& backup = "Config.json.bad");

// Removes what an interrupted save of an earlier run left beside path
// (path + ".tmp.<pid>.<n>" of a process that no longer runs, or of this one).
void RemoveStaleTempFiles(const std::filesystem::path& path = ConfigFileName);

// The record of a settings file's text (a leading byte-order mark is no
// content); none when it is not a valid Config.
std::optional<Config> ReadConfigText(std::string_view text);

// Replaces the file with the record as compact JSON (UTF-8, no byte-order
// mark). The new content goes to a temporary file beside it, is flushed to
// disk and then renamed over the old one, so a write that fails midway
// leaves the previous file whole. False when the file was not replaced.
bool WriteConfigFile(const Config& config, const std::filesystem::path& path = ConfigFileName);

// The same replacement for any content. A symlink is written through: its
// target is replaced and the link stays. error gets why it failed.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content);
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content,
                           std::string& error);
bool WriteConfigFile(const Config& config, const std::filesystem::path& path, std::string& error);

}  // namespace lol
