// A top-level window in a process of its own that records, one line each,
// every key and character message it receives, to the file named by its
// first argument: "focus", "blur", "keydown d", "keyup d",
// "syskeydown 12", "syskeyup 12", "char 4e2d", "syschar 61",
// "deadchar 5e", "unichar 1f600", "imechar 4e2d", "ready" once it is shown
// and "close" on WM_CLOSE (then it ends). Codes in lower-case hex. A child
// window, the chat line, holds the focus at the start; its lines begin with
// "chat ".
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>

namespace {

HANDLE g_record = INVALID_HANDLE_VALUE;

HWND g_chat = nullptr;
HWND g_current = nullptr;  // the window whose message is being recorded

// Written at once, so a reader sees each line as soon as it happened.
void Record(const char* what, WPARAM code, bool withCode) {
    char line[80];
    const char* prefix = g_current && g_current == g_chat ? "chat " : "";
    int n = withCode ? std::snprintf(line, sizeof line, "%s%s %llx\n", prefix, what,
                                     static_cast<unsigned long long>(code))
                     : std::snprintf(line, sizeof line, "%s%s\n", prefix, what);
    DWORD written = 0;
    if (g_record == INVALID_HANDLE_VALUE) return;
    WriteFile(g_record, line, static_cast<DWORD>(n), &written, nullptr);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_current = hwnd;
    switch (msg) {
        case WM_SETFOCUS:
            Record("focus", 0, false);
            return 0;
        case WM_KILLFOCUS:
            Record("blur", 0, false);
            return 0;
        case WM_KEYDOWN:
            Record("keydown", wParam, true);
            return 0;
        case WM_KEYUP:
            Record("keyup", wParam, true);
            return 0;
        case WM_SYSKEYDOWN:
            Record("syskeydown", wParam, true);
            return 0;
        case WM_SYSKEYUP:
            Record("syskeyup", wParam, true);
            return 0;
        case WM_CHAR:
            Record("char", wParam, true);
            return 0;
        case WM_SYSCHAR:
            Record("syschar", wParam, true);
            return 0;
        case WM_DEADCHAR:
            Record("deadchar", wParam, true);
            return 0;
        case WM_SYSDEADCHAR:
            Record("sysdeadchar", wParam, true);
            return 0;
        case WM_UNICHAR:
            if (wParam == UNICODE_NOCHAR) return TRUE;
            Record("unichar", wParam, true);
            return 0;
        case WM_IME_CHAR:
            Record("imechar", wParam, true);
            return 0;
        case WM_CLOSE:
            Record("close", 0, false);
            // The last line: what tearing down sends is no input.
            CloseHandle(g_record);
            g_record = INVALID_HANDLE_VALUE;
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            if (hwnd != g_chat) PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    g_record = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(argv);
    if (g_record == INVALID_HANDLE_VALUE) return 3;

    WNDCLASSW cls{};
    cls.lpfnWndProc = &Proc;
    cls.hInstance = instance;
    cls.lpszClassName = L"TolvaneInputProbe";
    cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    if (!RegisterClassW(&cls)) return 4;
    HWND window = CreateWindowExW(0, cls.lpszClassName, L"input probe", WS_OVERLAPPEDWINDOW, 40, 40,
                                  320, 120, nullptr, nullptr, instance, nullptr);
    if (!window) return 5;
    g_chat = CreateWindowExW(0, cls.lpszClassName, L"chat", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24,
                             window, nullptr, instance, nullptr);
    if (!g_chat) return 6;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetForegroundWindow(window);
    SetFocus(g_chat);
    g_current = nullptr;
    Record("ready", 0, false);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (g_record != INVALID_HANDLE_VALUE) CloseHandle(g_record);
    return 0;
}
