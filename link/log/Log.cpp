/*
 * Appends lines to a log file whose name is fixed once per run, opening and closing it for each
 * line under one mutex.
 */
#include "log/Log.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/LinkError.h"
#include "log/TimeStamp.h"

namespace fs = std::filesystem;

namespace LOL_JSON {

namespace {

std::mutex g_logMutex;

// Read as UTF-8, since a narrow string would go through the Windows code page and garble the name.
fs::path Utf8Path(const std::string& s) {
    return fs::path(std::u8string(s.begin(), s.end()));
}

}  // namespace

const std::string& time_id() {
    static const std::string id = GetTimeStamp();
    return id;
}

std::string LogFileName() {
    return "日志_" + time_id();
}

void Log(std::string_view data) {
    std::string line(data);
    line += "\r\n";
    const fs::path path = Utf8Path(LogFileName());
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Binary mode keeps CR LF from becoming CR CR LF.
    std::ofstream f(path, std::ios::binary | std::ios::app);
    if (!f) throw LinkError("cannot open the log file");
    f.write(line.data(), static_cast<std::streamsize>(line.size()));
    // Closing flushes, so the check below also sees late write errors.
    f.close();
    if (!f) throw LinkError("cannot write the log file");
}

void LogQuietly(std::string_view data) {
    try {
        Log(data);
    } catch (...) {
    }
}

}  // namespace LOL_JSON
