// A process that only waits, to be found, read and ended. When
// TOLVANE_PROBE_RECORD names a file, it first writes there how it was
// started: one "arg <text>" line per argument as Windows splits its command
// line, then "cwd <folder>", then "ready" (UTF-8).
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

}  // namespace

int main() {
    wchar_t record[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableW(L"TOLVANE_PROBE_RECORD", record, MAX_PATH * 2);
    if (length > 0 && length < MAX_PATH * 2) {
        std::string text;
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        for (int i = 0; argv && i < argc; ++i) text += "arg " + Utf8(argv[i]) + "\n";
        if (argv) LocalFree(argv);
        wchar_t cwd[MAX_PATH * 2];
        DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, cwd);
        text += "cwd " + Utf8(std::wstring(cwd, n)) + "\nready\n";
        HANDLE file = CreateFileW(record, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    Sleep(INFINITE);
    return 0;
}
