// Window input against a real X window in a process of its own: the window is
// found by its process id, focused, sent Enter through the input queue and
// then the posted characters; the window reports what it received.
// gtest first: Xlib defines None and friends as macros.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Win32Api.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Only a guard against a hung peer; nothing is measured against it.
constexpr auto kPeerDeadline = std::chrono::seconds(20);

bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A child process whose stdout the test reads line by line.
class Child {
  public:
    Child(const std::vector<std::string>& argv, bool usePath, int extraFd = -1) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (extraFd < 0) {
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, out[1]);
        } else {
            // The child writes to the pipe under a number it is told on its
            // command line.
            posix_spawn_file_actions_adddup2(&actions, out[1], extraFd);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int rc = usePath ? posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ)
                         : posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            pid_ = -1;
            close(out[0]);
            return;
        }
        fd_ = out[0];
    }
    ~Child() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // The next line (without its end), none when the child went away or
    // the guard ran out.
    std::optional<std::string> ReadLine() {
        auto deadline = Clock::now() + kPeerDeadline;
        for (;;) {
            if (auto at = buffer_.find('\n'); at != std::string::npos) {
                std::string line = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (fd_ < 0 || left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

// An X server of the test's own, so windows of tests running beside it
// cannot take the keyboard focus in the middle of a case. Falls back to the
// inherited display when no Xvfb can be started.
class OwnDisplay : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!HasDisplay()) return;
        constexpr int kDisplayFd = 3;
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(kDisplayFd),
                                                 "-nolisten", "tcp", "-screen", "0", "640x480x24"},
                        true, kDisplayFd);
        if (auto number = server_->ReadLine(); number && !number->empty())
            setenv("DISPLAY", (":" + *number).c_str(), 1);
        else
            server_.reset();
    }
    void TearDown() override { server_.reset(); }

  private:
    std::optional<Child> server_;
};

const auto* const kOwnDisplay = ::testing::AddGlobalTestEnvironment(new OwnDisplay);

std::u16string ToUtf16(const std::u32string& text) {
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf8Hex(char32_t c) {
    std::string bytes;
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
    std::string hex;
    char two[3];
    for (char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(b));
        hex += two;
    }
    return hex;
}

// One key event as the probe reported it.
struct KeyEvent {
    std::string kind;    // "press" or "release"
    std::string keysym;  // hex
    std::string text;    // hex of UTF-8, "-" for none; empty for a release
};

// The probe window, shown and found by its process id.
class Probe {
  public:
    Probe() : child_({INPUT_PROBE_WINDOW}, false) {
        ready_ = child_.ReadLine() == "ready";
        if (ready_) window_ = Win32Api::MainWindowHandle(child_.pid());
    }
    bool ready() const { return ready_; }
    pid_t pid() const { return child_.pid(); }
    Win32Api::HWND window() const { return window_; }

    // Asks for the end mark, then collects what arrived before it.
    bool Finish(bool& focused, std::vector<KeyEvent>& keys) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(window_);
        event.xclient.message_type = XInternAtom(display, "TOLVANE_PROBE_END", False);
        event.xclient.format = 32;
        XSendEvent(display, static_cast<Window>(window_), False, NoEventMask, &event);
        XCloseDisplay(display);
        focused = false;
        while (auto line = child_.ReadLine()) {
            if (*line == "end") return true;
            if (*line == "focus") {
                if (keys.empty()) focused = true;
                continue;
            }
            std::istringstream fields(*line);
            KeyEvent key;
            fields >> key.kind >> key.keysym >> key.text;
            keys.push_back(key);
        }
        return false;
    }

  private:
    Child child_;
    bool ready_ = false;
    Win32Api::HWND window_ = 0;
};

struct TypingCase {
    const char* name;
    std::int32_t key;
    std::u32string text;
};

void PrintTo(const TypingCase& c, std::ostream* out) {
    *out << c.name;
}

class Typing : public ::testing::TestWithParam<TypingCase> {};

TEST_P(Typing, WindowGetsEnterThenExactlyThePostedCharacters) {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY";
    const TypingCase& c = GetParam();
    Probe probe;
    ASSERT_TRUE(probe.ready());
    ASSERT_NE(probe.window(), 0);

    // As the typing step does it: focus and Enter, then one WM_CHAR per
    // UTF-16 unit to the window handle narrowed to 32 bits.
    Win32Api::SimulateInputKey_(probe.window(), c.key);
    auto hwnd = static_cast<std::int32_t>(probe.window());
    ASSERT_EQ(static_cast<Win32Api::HWND>(hwnd), probe.window());
    for (char16_t unit : ToUtf16(c.text)) EXPECT_NE(Win32Api::PostMessage(hwnd, 0x102, unit, 1), 0);

    bool focused = false;
    std::vector<KeyEvent> keys;
    ASSERT_TRUE(probe.Finish(focused, keys));
    EXPECT_TRUE(focused);

    std::vector<std::string> expected = {"press ff0d 0d", "release ff0d"};
    for (char32_t ch : c.text) {
        expected.push_back("press " + Utf8Hex(ch));
        expected.push_back("release");
    }
    std::vector<std::string> got;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const KeyEvent& k = keys[i];
        // Enter is checked by its key; characters by the text they give.
        if (i < 2)
            got.push_back(k.kind + " " + k.keysym + (k.kind == "press" ? " " + k.text : ""));
        else
            got.push_back(k.kind == "press" ? k.kind + " " + k.text : k.kind);
    }
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Typing,
    ::testing::Values(
        TypingCase{"Empty", 13, U""}, TypingCase{"EmptyOtherKey", 65, U""},
        TypingCase{"Ascii", 13, U"abc XYZ 0129 ~!@#$%^&*()_{}|:\"<>?"},
        TypingCase{"Plus", 13, U"1+1=2 +"}, TypingCase{"Chinese", 13, U"胜率 60% 中文聊天"},
        TypingCase{"OutsideBasicPlane", 13, U"😀"},
        TypingCase{"MixedWithOtherKey", 0, U"KDA+3.5 😀胜😀 𝄞"},
        // More distinct characters than an X keyboard has spare keycodes.
        TypingCase{"ManyDistinct", 13,
                   U"正在查询战绩请稍候本局对手的胜率和击杀数据已经全部整理完毕祝你好运马上开始"}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST(WindowLookup, FindsTheWindowOfAProcessByItsId) {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY";
    Probe probe;
    ASSERT_TRUE(probe.ready());
    ASSERT_NE(probe.window(), 0);

    std::uint32_t processId = 0;
    std::uint32_t thread = Win32Api::GetWindowThreadProcessId(probe.window(), processId);
    EXPECT_EQ(processId, static_cast<std::uint32_t>(probe.pid()));
    EXPECT_EQ(thread, processId);  // the main thread of the window's process

    // A process without a window has no main window.
    EXPECT_EQ(Win32Api::MainWindowHandle(getpid()), 0);
    EXPECT_EQ(Win32Api::MainWindowHandle(0), 0);
}

TEST(WindowLookup, GoneWindowsFailQuietly) {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY";
    // The id of a window that existed a moment ago.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window created =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, created);
    XCloseDisplay(display);
    const auto gone = static_cast<Win32Api::HWND>(created);

    std::uint32_t processId = 7;
    EXPECT_EQ(Win32Api::GetWindowThreadProcessId(gone, processId), 0u);
    EXPECT_EQ(processId, 0u);
    EXPECT_EQ(Win32Api::SetFocus(gone), 0);
    EXPECT_EQ(Win32Api::PostMessage(static_cast<std::int32_t>(gone), Win32Api::WM_CHAR, 'a', 1), 0);
    EXPECT_EQ(Win32Api::PostMessage(0, Win32Api::WM_CHAR, 'a', 1), 0);
    Win32Api::SimulateInputKey_(gone, 13);
}

TEST(WindowLookup, OnlyCharacterMessagesArePosted) {
    if (!HasDisplay()) GTEST_SKIP() << "no DISPLAY";
    Probe probe;
    ASSERT_TRUE(probe.ready());
    auto hwnd = static_cast<std::int32_t>(probe.window());
    for (std::int32_t message :
         {Win32Api::WM_KEYDOWN, Win32Api::WM_KEYUP, Win32Api::WM_SYSKEYDOWN, Win32Api::WM_SYSKEYUP})
        EXPECT_EQ(Win32Api::PostMessage(hwnd, message, 'a', 1), 0) << message;
    bool focused = false;
    std::vector<KeyEvent> keys;
    ASSERT_TRUE(probe.Finish(focused, keys));
    EXPECT_TRUE(keys.empty());
}

// Restores an environment variable on leaving.
class EnvVar {
  public:
    explicit EnvVar(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class NoDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(NoDisplay, EveryCallFailsQuietly) {
    EnvVar keep("DISPLAY");
    if (GetParam())
        setenv("DISPLAY", GetParam(), 1);
    else
        unsetenv("DISPLAY");

    EXPECT_EQ(Win32Api::MainWindowHandle(getpid()), 0);
    std::uint32_t processId = 7;
    EXPECT_EQ(Win32Api::GetWindowThreadProcessId(0x400001, processId), 0u);
    EXPECT_EQ(processId, 0u);
    EXPECT_EQ(Win32Api::SetFocus(0x400001), 0);
    EXPECT_EQ(Win32Api::NativeMethods::MapVirtualKey(13, 0), 0u);
    EXPECT_EQ(Win32Api::PostMessage(0x400001, Win32Api::WM_CHAR, 'a', 1), 0);
    Win32Api::WINtest::SendInputKeyPressAndRelease(13);
    Win32Api::SimulateInputKey_(0x400001, 13);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay, ::testing::Values(nullptr, "", ":4093"), [](const auto& info) {
        const char* display = info.param;
        return std::string(!display ? "unset" : !*display ? "empty" : "no_server");
    });

struct LParamCase {
    std::int32_t index, code;
    bool iskuozhan, context, backkeystate, state;
    std::uint32_t bits;
};

TEST(CreatelParam, BuildsTheKeystrokeBits) {
    const LParamCase cases[] = {
        // Enter's scan code, extended, transition: bits 0, 18-20, 24 and 31.
        {1, 28, true, false, false, true, 0x811C0001},
        {0, 0, false, false, false, false, 0},
        {1, 0, false, true, false, false, 0x20000001},
        {1, 0, false, false, true, false, 0x40000001},
        {1, 0x1E, false, false, true, true, 0xC01E0001},
        // Neither part is masked: they may run into each other and the flags.
        {0x10001, 0x1FF, false, false, false, false, 0x01FF0001},
        {0xFFFF, 0xFFFF, true, true, true, true, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(Win32Api::CreatelParam(
                      c.index, c.code, c.iskuozhan, c.context, c.backkeystate, c.state)),
                  c.bits)
            << c.index << " " << c.code;
}

TEST(Constants, HaveTheWindowsValues) {
    const std::pair<std::int64_t, std::int64_t> values[] = {
        {Win32Api::WM_KEYDOWN, 256},
        {Win32Api::WM_KEYUP, 257},
        {Win32Api::WM_CHAR, 258},
        {Win32Api::WM_SYSKEYDOWN, 260},
        {Win32Api::WM_SYSKEYUP, 261},
        {Win32Api::MAPVK_VK_TO_VSC, 0},
        {Win32Api::WINtest::KEYEVENTF_EXTENDEDKEY, 1},
        {Win32Api::WINtest::KEYEVENTF_KEYUP, 2},
        {Win32Api::WINtest::KEYEVENTF_UNICODE, 4},
        {Win32Api::WINtest::KEYEVENTF_SCANCODE, 8},
        {Win32Api::WINtest::MAPVK_VK_TO_VSC, 0},
        {static_cast<std::int64_t>(Win32Api::InputType::KeyUpper), 0},
        {static_cast<std::int64_t>(Win32Api::InputType::KeyLower), 1},
        {static_cast<std::int64_t>(Win32Api::InputType::Down), 2},
        {static_cast<std::int64_t>(Win32Api::InputType::UP), 3},
        {static_cast<std::int64_t>(Win32Api::InputType::Click), 4},
    };
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(values[i].first, values[i].second) << "entry " << i;
}

}  // namespace
