// Window input of the link: giving another process's window the keyboard
// focus, tapping a key through the system input queue, and posting
// characters to a window as WM_CHAR messages. One interface; the backend for
// the build's platform lives in platform/linux/ (X11 + XTest) or
// platform/windows/ (Win32).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

// <windows.h> defines several of these names as macros; keep them out of the
// declarations below whatever the includer pulled in before.
#if defined(_WIN32)
#pragma push_macro("PostMessage")
#pragma push_macro("MapVirtualKey")
#pragma push_macro("WM_KEYDOWN")
#pragma push_macro("WM_KEYUP")
#pragma push_macro("WM_CHAR")
#pragma push_macro("WM_SYSKEYDOWN")
#pragma push_macro("WM_SYSKEYUP")
#pragma push_macro("MAPVK_VK_TO_VSC")
#pragma push_macro("KEYEVENTF_EXTENDEDKEY")
#pragma push_macro("KEYEVENTF_KEYUP")
#pragma push_macro("KEYEVENTF_UNICODE")
#pragma push_macro("KEYEVENTF_SCANCODE")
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
#endif

namespace Win32Api {

// A window: a Windows HWND, or an X11 window id on Linux. 0 is no window.
using HWND = std::intptr_t;

inline constexpr std::int32_t WM_KEYDOWN = 256;
inline constexpr std::int32_t WM_KEYUP = 257;
inline constexpr std::int32_t WM_CHAR = 258;
inline constexpr std::int32_t WM_SYSKEYDOWN = 260;
inline constexpr std::int32_t WM_SYSKEYUP = 261;
inline constexpr std::uint32_t MAPVK_VK_TO_VSC = 0;

enum class InputType : std::int32_t { KeyUpper = 0, KeyLower = 1, Down = 2, UP = 3, Click = 4 };

struct POINT {
    std::int32_t x;
    std::int32_t y;
};

namespace WINtest {

inline constexpr std::uint32_t KEYEVENTF_EXTENDEDKEY = 1;
inline constexpr std::uint32_t KEYEVENTF_KEYUP = 2;
inline constexpr std::uint32_t KEYEVENTF_UNICODE = 4;
inline constexpr std::uint32_t KEYEVENTF_SCANCODE = 8;
inline constexpr std::uint32_t MAPVK_VK_TO_VSC = 0;

// Laid out as the platform's MOUSEINPUT, KEYBDINPUT, HARDWAREINPUT and INPUT.
struct MouseInput {
    std::int32_t X;
    std::int32_t Y;
    std::uint32_t Data;
    std::uint32_t Flags;
    std::uint32_t Time;
    std::uintptr_t ExtraInfo;
};

struct KeyboardInput {
    std::uint16_t VirtualKey;
    std::uint16_t ScanCode;
    std::uint32_t Flags;
    std::uint32_t Time;
    std::uintptr_t ExtraInfo;
};

struct HardwareInput {
    std::uint32_t uMsg;
    std::uint16_t wParamL;
    std::uint16_t wParamH;
};

union InputUnion {
    MouseInput Mouse;
    KeyboardInput Keyboard;
    HardwareInput Hardware;
};

struct Input {
    std::uint32_t Type;  // 1: keyboard input
    InputUnion ui;
};

// One press and one release of the virtual key through the system input
// queue; they reach whatever window has the focus.
inline void SendInputKeyPressAndRelease(std::uint16_t key);

// Does nothing.
inline void SimulateInputString(char16_t) {}

}  // namespace WINtest

namespace NativeMethods {

// Queues the keyboard records of pInputs (cbsize: the size of one Input).
// Linux: virtual keys are typed through XTest into the focused window.
void SendInput(std::uint32_t nInputs, const WINtest::Input* pInputs, std::int32_t cbsize);

// Map type 0: virtual key to scan code (Linux: to the X keycode). 0 when
// the key has none.
std::uint32_t MapVirtualKey(std::uint32_t wCode, std::uint32_t wMapType);

}  // namespace NativeMethods

// Posts a message to a window. Non-zero when it was posted; window 0 is never
// posted to (Windows would take it as the calling thread). Linux knows only
// WM_CHAR: the UTF-16 unit in wParam arrives as one key press and release on
// that window (a surrogate pair, posted as two messages, as the one character
// it encodes); any other message is not posted.
std::int32_t PostMessage(std::int32_t hWnd, std::int32_t Msg, std::int32_t wParam,
                         std::int32_t lParam);

// Gives hWnd the keyboard focus; the window that had it before (0 if none or
// when it failed).
HWND SetFocus(HWND hWnd);

// Ties the input processing of two threads together (Linux: X has no
// per-thread input state; nothing to do).
bool AttachThreadInput(std::uint32_t idAttach, std::uint32_t idAttachTo, bool fAttach);

std::uint32_t GetCurrentThreadId();

// The thread that created hWnd, with its process in processId; 0 and 0 when
// unknown. Linux: read from the window's _NET_WM_PID; the thread reported is
// the process's main thread, whose id equals the process id.
std::uint32_t GetWindowThreadProcessId(HWND hWnd, std::uint32_t& processId);

// The calling thread's last error as recorded by PostMessage,
// GetWindowThreadProcessId and SendInput (Linux: an errno value).
std::uint32_t GetLastError();

// The system's text for an error code.
std::string GetSysErrMsg(std::int32_t errCode);

// The main window of a process: its first visible top-level window that no
// other window owns. 0 when it has none (or there is no display).
HWND MainWindowHandle(std::int32_t processId);

// Posts keyCode as a WM_CHAR to Handle.
inline void InputSend(std::int32_t Handle, std::int32_t keyCode) {
    PostMessage(Handle, WM_CHAR, keyCode, 1);
}

// A keystroke lParam: repeat count index, scan code code, and the extended,
// context, previous-state and transition bits. Neither count nor code is
// masked.
constexpr std::int32_t CreatelParam(std::int32_t index, std::int32_t code, bool iskuozhan,
                                    bool context, bool backkeystate, bool state) {
    std::uint32_t lParam =
        static_cast<std::uint32_t>(index) | (static_cast<std::uint32_t>(code) << 16);
    if (iskuozhan) lParam |= 1u << 24;
    if (context) lParam |= 1u << 29;
    if (backkeystate) lParam |= 1u << 30;
    if (state) lParam |= 1u << 31;
    return static_cast<std::int32_t>(lParam);
}

inline void WINtest::SendInputKeyPressAndRelease(std::uint16_t key) {
    auto scanCode = static_cast<std::uint16_t>(NativeMethods::MapVirtualKey(key, MAPVK_VK_TO_VSC));
    Input inputs[2] = {};
    inputs[0].Type = 1;
    inputs[0].ui.Keyboard = KeyboardInput{key, scanCode, 0, 0, 0};
    inputs[1].Type = 1;
    inputs[1].ui.Keyboard = KeyboardInput{key, scanCode, KEYEVENTF_KEYUP, 0, 0};
    NativeMethods::SendInput(2, inputs, static_cast<std::int32_t>(sizeof(Input)));
}

// Gives hwnd the keyboard focus and taps Enter; key is not read. Blocks the
// calling thread for about 450 ms; no step's result is looked at. No window
// (0) does nothing: the Enter would land in whatever window has the focus.
inline void SimulateInputKey_(HWND hwnd, std::int32_t /*key*/) {
    using namespace std::chrono_literals;
    if (hwnd == 0) return;
    std::this_thread::sleep_for(200ms);
    std::uint32_t processId = 0;
    std::uint32_t owner = GetWindowThreadProcessId(hwnd, processId);
    std::uint32_t self = GetCurrentThreadId();
    // SetFocus may only act on another thread's window while the two input
    // queues are attached.
    AttachThreadInput(self, owner, true);
    SetFocus(hwnd);
    AttachThreadInput(self, owner, false);
    std::this_thread::sleep_for(50ms);
    WINtest::SendInputKeyPressAndRelease(13);
    std::this_thread::sleep_for(200ms);
}

}  // namespace Win32Api

#if defined(_WIN32)
#pragma pop_macro("PostMessage")
#pragma pop_macro("MapVirtualKey")
#pragma pop_macro("WM_KEYDOWN")
#pragma pop_macro("WM_KEYUP")
#pragma pop_macro("WM_CHAR")
#pragma pop_macro("WM_SYSKEYDOWN")
#pragma pop_macro("WM_SYSKEYUP")
#pragma pop_macro("MAPVK_VK_TO_VSC")
#pragma pop_macro("KEYEVENTF_EXTENDEDKEY")
#pragma pop_macro("KEYEVENTF_KEYUP")
#pragma pop_macro("KEYEVENTF_UNICODE")
#pragma pop_macro("KEYEVENTF_SCANCODE")
#endif
