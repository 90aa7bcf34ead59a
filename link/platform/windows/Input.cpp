// Window input on Windows: thin bindings of the user32 and kernel32 calls.
#include "platform/Win32Api_Input.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Our own names, not the header's macros, from here on.
#undef PostMessage
#undef MapVirtualKey
#undef WM_KEYDOWN
#undef WM_KEYUP
#undef WM_CHAR
#undef WM_SYSKEYDOWN
#undef WM_SYSKEYUP
#undef MAPVK_VK_TO_VSC
#undef KEYEVENTF_EXTENDEDKEY
#undef KEYEVENTF_KEYUP
#undef KEYEVENTF_UNICODE
#undef KEYEVENTF_SCANCODE

#include <cstddef>
#include <string_view>

#include "text/Utf.h"

namespace {

thread_local DWORD t_lastError = 0;

::HWND Native(Win32Api::HWND hWnd) {
    return reinterpret_cast<::HWND>(hWnd);
}

// SendInput reads our records as its own; they must be laid out alike.
static_assert(sizeof(Win32Api::WINtest::Input) == sizeof(INPUT));
static_assert(offsetof(Win32Api::WINtest::Input, ui) == offsetof(INPUT, ki));
static_assert(sizeof(Win32Api::WINtest::MouseInput) == sizeof(MOUSEINPUT));
static_assert(sizeof(Win32Api::WINtest::KeyboardInput) == sizeof(KEYBDINPUT));
static_assert(sizeof(Win32Api::WINtest::HardwareInput) == sizeof(HARDWAREINPUT));
static_assert(offsetof(Win32Api::WINtest::KeyboardInput, Flags) == offsetof(KEYBDINPUT, dwFlags));
static_assert(offsetof(Win32Api::WINtest::KeyboardInput, ExtraInfo) ==
              offsetof(KEYBDINPUT, dwExtraInfo));

struct MainWindowSearch {
    DWORD processId;
    ::HWND found;
};

BOOL CALLBACK TakeMainWindow(::HWND window, LPARAM context) {
    auto* search = reinterpret_cast<MainWindowSearch*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !::IsWindowVisible(window) ||
        ::GetWindow(window, GW_OWNER) != nullptr)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

namespace Win32Api {

std::int32_t PostMessage(std::int32_t hWnd, std::int32_t Msg, std::int32_t wParam,
                         std::int32_t lParam) {
    // No window: Windows would post to the calling thread itself, which is
    // typing somewhere all the same.
    if (hWnd == 0) {
        t_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
    }
    // Handles are 32-bit values, sign-extended on 64-bit Windows.
    BOOL posted = ::PostMessageW(Native(static_cast<HWND>(hWnd)), static_cast<UINT>(Msg),
                                 static_cast<WPARAM>(static_cast<std::uint32_t>(wParam)),
                                 static_cast<LPARAM>(lParam));
    t_lastError = ::GetLastError();
    return posted;
}

HWND SetFocus(HWND hWnd) {
    return reinterpret_cast<HWND>(::SetFocus(Native(hWnd)));
}

bool AttachThreadInput(std::uint32_t idAttach, std::uint32_t idAttachTo, bool fAttach) {
    return ::AttachThreadInput(idAttach, idAttachTo, fAttach ? TRUE : FALSE) != FALSE;
}

std::uint32_t GetCurrentThreadId() {
    return ::GetCurrentThreadId();
}

std::uint32_t GetWindowThreadProcessId(HWND hWnd, std::uint32_t& processId) {
    DWORD process = 0;
    DWORD thread = ::GetWindowThreadProcessId(Native(hWnd), &process);
    t_lastError = ::GetLastError();
    processId = process;
    return thread;
}

std::uint32_t GetLastError() {
    return t_lastError;
}

std::string GetSysErrMsg(std::int32_t errCode) {
    // Allocate buffer, ignore inserts, from system. The wide call: the ANSI
    // one answers in the system code page (GBK on a Chinese system), and
    // the link speaks UTF-8.
    constexpr DWORD kFlags = 0x100 | 0x200 | 0x1000;
    wchar_t* buffer = nullptr;
    DWORD size = ::FormatMessageW(kFlags, nullptr, static_cast<DWORD>(errCode), 0,
                                  reinterpret_cast<LPWSTR>(&buffer), 255, nullptr);
    std::string text;
    if (buffer) {
        // With an allocated buffer the size is a minimum; the text is cut to it.
        std::size_t units = size < 255 ? size : 255;
        text =
            lol::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), units));
        ::LocalFree(buffer);
    }
    return text;
}

HWND MainWindowHandle(std::int32_t processId) {
    if (processId <= 0) return 0;
    MainWindowSearch search{static_cast<DWORD>(processId), nullptr};
    ::EnumWindows(&TakeMainWindow, reinterpret_cast<LPARAM>(&search));
    return reinterpret_cast<HWND>(search.found);
}

namespace NativeMethods {

void SendInput(std::uint32_t nInputs, const WINtest::Input* pInputs, std::int32_t cbsize) {
    ::SendInput(nInputs, reinterpret_cast<LPINPUT>(const_cast<WINtest::Input*>(pInputs)), cbsize);
    t_lastError = ::GetLastError();
}

std::uint32_t MapVirtualKey(std::uint32_t wCode, std::uint32_t wMapType) {
    return ::MapVirtualKeyA(wCode, wMapType);
}

}  // namespace NativeMethods

}  // namespace Win32Api
