/*
 * Wraps the Windows calls for files, local time and character sets, turning failures into return
 * values. Reading keeps a missing path, a path that is no regular file, a failed read and a good
 * read apart in FileRead. WriteAndFlush and RenameOver are two halves of a replacement: the
 * content goes to a new file and is flushed, then that file is moved over the target, so the move
 * must come only after a true result. FromCharset turns bytes of a named character set into UTF-8.
 */
#include "platform/Win32Api_System.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <utility>

#include "text/Ascii.h"
#include "text/Utf.h"

namespace Win32Api {

long CurrentProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

FileRead ReadRegularFile(const std::filesystem::path& file) {
    FileRead out;
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) return out;
    if (!std::filesystem::is_regular_file(status)) {
        out.state = FileRead::State::NotAFile;
        return out;
    }
    // Sharing only for reading makes the open fail while another program has the file open for
    // writing, and keeps new writers out during the read.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        out.state = FileRead::State::Unreadable;
        out.error = "error " + std::to_string(GetLastError());
        return out;
    }
    char chunk[65536];
    DWORD n = 0;
    // A successful read of 0 bytes is the end of the file; ok outlives the loop to tell that from
    // an error.
    BOOL ok = TRUE;
    while ((ok = ReadFile(h, chunk, sizeof chunk, &n, nullptr)) && n > 0) out.text.append(chunk, n);
    if (!ok) {
        out.state = FileRead::State::Unreadable;
        out.error = "error " + std::to_string(GetLastError());
        // Text read before the error is dropped, so half a file is never returned.
        out.text.clear();
    } else {
        out.state = FileRead::State::Read;
    }
    CloseHandle(h);
    return out;
}

std::tm LocalTime(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

bool WriteAndFlush(const std::filesystem::path& temp, std::string_view content) {
    // CREATE_NEW fails if the file already exists, so an existing one is not overwritten.
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    while (ok && !content.empty()) {
        // WriteFile takes a 32-bit length, so large content goes out in pieces of at most 1 GiB;
        // 2.5 GiB takes at least three writes.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        ok = WriteFile(h, content.data(), chunk, &written, nullptr) && written > 0;
        content.remove_prefix(written);
    }
    ok = ok && FlushFileBuffers(h);
    // CloseHandle stands first so that it runs even when ok is false.
    return CloseHandle(h) && ok;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without the flag that allows copying, a move to another volume fails.
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Any other charset through the Windows code pages; none when unknown.
std::optional<std::string> FromCharset(const std::uint8_t* p, std::size_t n,
                                       const std::string& charset) {
    static const std::pair<const char*, UINT> pages[] = {
        {"gbk", 936},       {"gb2312", 936},        {"gb18030", 54936},  {"big5", 950},
        {"shift_jis", 932}, {"euc-kr", 51949},      {"euc-jp", 20932},   {"iso-8859-1", 28591},
        {"latin1", 28591},  {"windows-1252", 1252}, {"us-ascii", 20127}, {"utf-32le", 12000},
        {"koi8-r", 20866},  {"windows-1251", 1251},
    };
    std::string name = lol::AsciiLower(charset);
    UINT page = 0;
    for (auto& [n2, cp] : pages)
        if (name == n2) page = cp;
    // MultiByteToWideChar rejects a length of 0, so empty input is answered here: an empty string
    // for a known charset, none for an unknown one.
    if (page == 0 || n == 0)
        return page == 0 ? std::nullopt : std::optional<std::string>(std::string());
    // MultiByteToWideChar does not handle UTF-32, so it is decoded by hand, four bytes at a time
    // with the lowest first: 41 00 00 00 is U+0041. One to three bytes left at the end are
    // ignored.
    if (page == 12000) {
        std::string out;
        for (std::size_t i = 0; i + 3 < n; i += 4)
            lol::AppendUtf8(out, static_cast<char32_t>(p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) |
                                                       (p[i + 3] << 24)));
        return out;
    }
    // The first call only measures; the length is explicit, so wn includes no terminator.
    int wn = MultiByteToWideChar(page, 0, reinterpret_cast<const char*>(p), static_cast<int>(n),
                                 nullptr, 0);
    if (wn <= 0) return std::nullopt;
    std::wstring w(static_cast<std::size_t>(wn), L'\0');
    MultiByteToWideChar(page, 0, reinterpret_cast<const char*>(p), static_cast<int>(n), w.data(),
                        wn);
    return lol::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

}  // namespace Win32Api
