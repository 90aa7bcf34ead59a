// Reading and writing the settings file.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "records/Settings.h"

namespace lol {

// Relative: the file lives in the working directory.
inline constexpr const char* ConfigFileName = "Config.json";

// The file's record; none when the file is missing, unreadable or not a
// valid Config.
std::optional<Config> ReadConfigFile(const std::filesystem::path& path = ConfigFileName);

// The record of a settings file's text (a leading byte-order mark is no
// content); none when it is not a valid Config.
std::optional<Config> ReadConfigText(std::string_view text);

// Replaces the file with the record as compact JSON (UTF-8, no byte-order
// mark). The new content goes to a temporary file beside it, is flushed to
// disk and then renamed over the old one, so a write that fails midway
// leaves the previous file whole. False when the file was not replaced.
bool WriteConfigFile(const Config& config, const std::filesystem::path& path = ConfigFileName);

// The same replacement for any content.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace lol
