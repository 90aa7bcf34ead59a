// The Windows backends of the platform layer against real Windows processes
// and windows (run under Wine here): finding the client by its executable
// name and reading its command line out of its memory, starting and ending
// the relay, and typing into the game's window.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Check.h"
#include "platform/Win32Api.h"
#include "text/Utf.h"

#undef PostMessage

namespace fs = std::filesystem;
using Win32Api::Process;

namespace {

// ------------------------------------------------------------- helpers
// The test's own conversions are Windows's, not the code under test.
std::wstring Wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::string Utf8(const fs::path& p) {
    return Utf8(p.wstring());
}

bool ValidUtf8(const std::string& s) {
    return s.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(),
                                            static_cast<int>(s.size()), nullptr, 0) > 0;
}

fs::path ExeDir() {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return fs::path(std::wstring(path, n)).parent_path();
}

// Only a guard against a hung peer; nothing is measured against it.
constexpr auto kDeadline = std::chrono::seconds(20);

// Dispatches what reached this thread's windows.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits as a UI thread does: its windows go on receiving their messages.
bool WaitFor(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        Pump();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A fresh folder under %TEMP%, removed with its contents at the end.
class TempDir {
  public:
    explicit TempDir(const std::wstring& inner = L"") {
        static int counter = 0;
        wchar_t temp[MAX_PATH * 2];
        DWORD n = GetTempPathW(MAX_PATH * 2, temp);
        root_ = fs::path(std::wstring(temp, n)) /
                (L"tolvane-win-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++counter));
        path_ = inner.empty() ? root_ : root_ / inner;
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path root_, path_;
};

// Whole file, read while its writer may still hold it open.
std::string ReadShared(const fs::path& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(h);
    return text;
}

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::string text = ReadShared(file);
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

bool HasLine(const fs::path& file, const std::string& line) {
    auto lines = Lines(file);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool Listed(const std::string& name, std::int32_t id, bool ignoreCase = false) {
    for (const Process& p : Win32Api::GetProcessesByName(name, ignoreCase))
        if (p.Id == id) return true;
    return false;
}

fs::path CopyProgram(const fs::path& from, const fs::path& dir, const std::wstring& name) {
    fs::create_directories(dir);
    fs::path to = dir / name;
    CopyFileW(from.c_str(), to.c_str(), FALSE);
    return to;
}

// The probes tell where they record through their environment.
class RecordTo {
  public:
    explicit RecordTo(const fs::path& file) {
        SetEnvironmentVariableW(L"TOLVANE_PROBE_RECORD", file.c_str());
    }
    ~RecordTo() { SetEnvironmentVariableW(L"TOLVANE_PROBE_RECORD", nullptr); }
};

// A program started with CreateProcessW and a command line given whole, as
// the game's launcher starts the client. Ended at the end if still running.
class RawProcess {
  public:
    RawProcess(const fs::path& exe, std::wstring commandLine) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                  CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi_) != FALSE;
        if (started_) CloseHandle(pi_.hThread);
    }
    ~RawProcess() {
        if (!started_) return;
        if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(pi_.hProcess, 1);
            WaitForSingleObject(pi_.hProcess, 5000);
        }
        CloseHandle(pi_.hProcess);
    }
    bool started() const { return started_; }
    std::int32_t id() const { return static_cast<std::int32_t>(pi_.dwProcessId); }
    // Lets go of the process object, so that an ended process is gone.
    void release() {
        if (started_) CloseHandle(pi_.hProcess);
        started_ = false;
    }

  private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

// Ends a process started through Win32Api::Start if a case left it running.
struct Ender {
    std::optional<Process> process;
    ~Ender() {
        if (process && !Win32Api::HasExited(*process)) Win32Api::Kill(*process);
    }
};

// The value after start up to the next end, as discovery cuts it.
std::string Cut(const std::string& text, const std::string& start, const std::string& end) {
    auto at = text.find(start);
    if (at == std::string::npos) return {};
    at += start.size();
    auto stop = text.find(end, at);
    return stop == std::string::npos ? std::string() : text.substr(at, stop - at);
}

std::vector<std::string> ArgLines(const fs::path& record) {
    std::vector<std::string> args;
    for (const auto& line : Lines(record))
        if (line.rfind("arg ", 0) == 0) args.push_back(line.substr(4));
    return args;
}

const std::string kToken = "Zx9_-q7TkR4mWb2vLp0aYs";

// The client's command line in its real form: the program quoted, then every
// argument enclosed in double quotes; one holds quotes of its own.
std::wstring ClientCommandLine(const fs::path& exe, const fs::path& installDir, int port,
                               const std::string& token) {
    std::string install = Utf8(installDir);
    std::string line = "\"" + Utf8(exe) + "\"";
    for (const std::string& arg :
         {std::string("--riotclient-auth-token=x"), std::string("--riotclient-app-port=1"),
          "--app-port=" + std::to_string(port), "--remoting-auth-token=" + token,
          std::string("--app-pid=1"), std::string("--region=TW"), std::string("--locale=zh_TW"),
          "--install-directory=" + install, std::string("--respawn-command=LeagueClient.exe"),
          std::string("--respawn-display-name=League of Legends")})
        line += " \"" + arg + "\"";
    line += " \"--launch-note=say \\\"hi\\\" now\"";
    return Wide(line);
}

std::vector<std::string> ClientArgs(const fs::path& exe, const fs::path& installDir, int port,
                                    const std::string& token) {
    return {Utf8(exe),
            "--riotclient-auth-token=x",
            "--riotclient-app-port=1",
            "--app-port=" + std::to_string(port),
            "--remoting-auth-token=" + token,
            "--app-pid=1",
            "--region=TW",
            "--locale=zh_TW",
            "--install-directory=" + Utf8(installDir),
            "--respawn-command=LeagueClient.exe",
            "--respawn-display-name=League of Legends",
            "--launch-note=say \"hi\" now"};
}

// A client probe started with the real argument forms, waited for until it
// runs.
struct Client {
    fs::path exe, record;
    std::optional<RawProcess> process;

    Client(const fs::path& dir, const std::wstring& fileName, int port, const std::string& token) {
        exe = CopyProgram(ExeDir() / L"LeagueClientUx.exe", dir, fileName);
        record = dir / (fileName + L".record");
        RecordTo to(record);
        process.emplace(exe, ClientCommandLine(exe, dir, port, token));
        REQUIRE(process->started());
        REQUIRE(WaitFor([&] { return HasLine(record, "ready"); }));
    }
    Process info() const { return Process{process->id(), ""}; }
};

// ----------------------------------------------------------- discovery

TEST_CASE(ClientIsFoundByItsExecutableNameAndItsCommandLineReadFromItsMemory) {
    TempDir temp(L"Riot Games 英雄联盟\\League of Legends");
    Client client(temp.path(), L"LeagueClientUx.exe", 51234, kToken);

    auto listed = Win32Api::GetProcessesByName("LeagueClientUx");
    REQUIRE(Listed("LeagueClientUx", client.info().Id));
    for (const Process& p : listed) CHECK_EQ(p.ProcessName, std::string("LeagueClientUx"));
    CHECK(!Listed("leagueclientux", client.info().Id));
    CHECK(!Listed("LeagueClientUx.exe", client.info().Id));
    CHECK(!Listed("LeagueClient", client.info().Id));
    CHECK(Listed("LEAGUECLIENTUX", client.info().Id, true));

    std::optional<std::string> line;
    CHECK_EQ(Win32Api::Retrieve(client.info(), line), 0);
    REQUIRE(line.has_value());
    CHECK_EQ(*line, Utf8(ClientCommandLine(client.exe, temp.path(), 51234, kToken)));
    CHECK_EQ(Win32Api::CommandLineToArgs(line), ClientArgs(client.exe, temp.path(), 51234, kToken));
    // Each value ends at the next double quote, as discovery cuts it.
    CHECK_EQ(Cut(*line, "--app-port=", "\""), std::string("51234"));
    CHECK_EQ(Cut(*line, "--remoting-auth-token=", "\""), kToken);
    // The probe saw the same arguments on its side.
    CHECK_EQ(ArgLines(client.record), ClientArgs(client.exe, temp.path(), 51234, kToken));
}

TEST_CASE(ProcessesOfOtherNamesAreNotTheClient) {
    TempDir temp(L"客户端");
    Client other(temp.path() / L"a", L"LeagueClient.exe", 1111, "tok-a");
    Client longer(temp.path() / L"b", L"LeagueClientUxRender.exe", 2222, "tok-b");
    Client lower(temp.path() / L"c", L"leagueclientux.exe", 3333, "tok-c");

    CHECK(!Listed("LeagueClientUx", other.info().Id));
    CHECK(!Listed("LeagueClientUx", longer.info().Id));
    CHECK(!Listed("LeagueClientUx", lower.info().Id));
    CHECK(Listed("LeagueClient", other.info().Id));
    CHECK(Listed("LeagueClientUxRender", longer.info().Id));
    CHECK(Listed("leagueclientux", lower.info().Id));
    CHECK(Listed("LeagueClientUx", lower.info().Id, true));
}

TEST_CASE(TwoClientsAreListedInAscendingIdOrder) {
    TempDir temp;
    Client one(temp.path() / L"1", L"LeagueClientUx.exe", 1, "token-one");
    Client two(temp.path() / L"2", L"LeagueClientUx.exe", 2, "token-two");
    std::vector<std::int32_t> ids;
    // Clients of earlier cases may linger in the listing a moment.
    CHECK(WaitFor([&] {
        ids.clear();
        for (const Process& p : Win32Api::GetProcessesByName("LeagueClientUx")) ids.push_back(p.Id);
        return ids.size() == 2;
    }));
    CHECK(std::is_sorted(ids.begin(), ids.end()));
    std::optional<std::string> line;
    REQUIRE(!ids.empty());
    REQUIRE(Win32Api::Retrieve(Process{ids.front(), ""}, line) == 0);
    std::string first = ids.front() == one.info().Id ? "token-one" : "token-two";
    CHECK_EQ(Cut(*line, "--remoting-auth-token=", "\""), first);
}

TEST_CASE(AnEndedClientIsNotFoundAndItsCommandLineFailsWithNoText) {
    TempDir temp;
    Client client(temp.path(), L"LeagueClientUx.exe", 4444, kToken);
    Process process = client.info();
    // No window: the polite request cannot be delivered; the client runs on.
    CHECK(!Win32Api::CloseMainWindow(process));
    CHECK(!Win32Api::HasExited(process));

    CHECK(Win32Api::Kill(process));
    CHECK(Win32Api::HasExited(process));
    client.process->release();
    CHECK(WaitFor([&] { return !Listed("LeagueClientUx", process.Id); }));
    std::optional<std::string> line = "stale";
    CHECK(Win32Api::Retrieve(process, line) != 0);
    CHECK(!line.has_value());
    // Ending what has ended already is no failure.
    CHECK(Win32Api::Kill(process));
}

TEST_CASE(OwnCommandLineIsReadThroughThePeb) {
    std::optional<std::string> line;
    CHECK_EQ(
        Win32Api::Retrieve(Process{static_cast<std::int32_t>(GetCurrentProcessId()), ""}, line), 0);
    CHECK_EQ(line.value_or("<none>"), Utf8(std::wstring(GetCommandLineW())));
}

TEST_CASE(AProcessThatCannotBeOpenedGivesMinusOne) {
    std::optional<std::string> line = "stale";
    CHECK_EQ(Win32Api::Retrieve(Process{0, ""}, line), -1);
    CHECK(!line.has_value());
}

TEST_CASE(ReadStructFromProcessMemoryReadsAWholeStructureOrGivesZeros) {
    Win32Api::Win32Native::UnicodeString source{12, 14, 0, 0x1122334455667788ull};
    Win32Api::Win32Native::UnicodeString out{};
    auto self = reinterpret_cast<Win32Api::Win32Native::ProcessHandle>(GetCurrentProcess());
    CHECK(Win32Api::ReadStructFromProcessMemory(self, reinterpret_cast<std::uintptr_t>(&source),
                                                out));
    CHECK_EQ(out.Length, 12);
    CHECK_EQ(out.MaximumLength, 14);
    CHECK_EQ(out.Buffer, 0x1122334455667788ull);

    Win32Api::Win32Native::PEB peb;
    std::memset(&peb, 0xAB, sizeof peb);
    CHECK(!Win32Api::ReadStructFromProcessMemory(self, 0, peb));
    Win32Api::Win32Native::PEB zero{};
    CHECK(std::memcmp(&peb, &zero, sizeof peb) == 0);
}

TEST_CASE(ResultTexts) {
    const std::pair<int, const char*> table[] = {
        {0, "Success"},
        {-1, "Failed to open process for reading"},
        {-2, "Failed to query process information"},
        {-3, "PEB address was null"},
        {-4, "Failed to read PEB information"},
        {-5, "Failed to read process parameters"},
        {-6, "Failed to read command line from process"},
    };
    for (auto& [code, text] : table) CHECK_EQ(Win32Api::ErrorToString(code), std::string(text));
}

TEST_CASE(CommandLineToArgsFollowsTheWindowsRules) {
    struct Case {
        std::optional<std::string> line;
        std::vector<std::string> args;
    };
    const Case table[] = {
        {std::nullopt, {}},
        {"", {}},
        {"prog", {"prog"}},
        {"\"C:\\Program Files\\x.exe\" a b", {"C:\\Program Files\\x.exe", "a", "b"}},
        {"C:\\dir\\x.exe  \t \"two words\"", {"C:\\dir\\x.exe", "two words"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},
        {"p a\\b\\\\c", {"p", "a\\b\\\\c"}},
        {"p \"\"", {"p", ""}},
        {"p \"--app-port=1\" \"--remoting-auth-token=x y\"",
         {"p", "--app-port=1", "--remoting-auth-token=x y"}},
        {"\"C:\\英雄联盟\\x.exe\" \"--install-directory=D:\\游戏 目录\"",
         {"C:\\英雄联盟\\x.exe", "--install-directory=D:\\游戏 目录"}},
    };
    for (auto& c : table) CHECK_EQ(Win32Api::CommandLineToArgs(c.line), c.args);
}

TEST_CASE(CommandLineFromBufferStopsAtTheFirstNul) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::size_t size;
        std::string text;
    };
    const Case table[] = {
        {{'a', 0, 'b', 0, 0, 0, 'c', 0}, 8, "ab"},
        {{'a', 0, 'b', 0, 'c', 0, 'X', 0}, 6, "abc"},
        {{'a', 0, 'b'}, 3, "a"},
        {{0x2D, 0x4E, 0x87, 0x65}, 4, "中文"},
        {{0x3D, 0xD8, 0x00, 0xDE}, 4, "\xF0\x9F\x98\x80"},
        {{}, 0, ""},
    };
    for (auto& c : table)
        CHECK_EQ(Win32Api::Win32Native::CommandLineFromBuffer(c.bytes.data(), c.size), c.text);
}

TEST_CASE(Utf8AndUtf16ConversionsAgreeWithWindows) {
    const std::wstring texts[] = {L"",
                                  L"plain ascii",
                                  L"胜率 60% 中文聊天",
                                  L"1+1=2 +",
                                  L"\U0001F600 \U0001D11E end",
                                  L"é\u00ff\u0800\uFFFD"};
    for (const std::wstring& w : texts) {
        std::u16string u16(w.begin(), w.end());
        CHECK_EQ(lol::Utf16ToUtf8(u16), Utf8(w));
        CHECK(lol::Utf8ToUtf16(Utf8(w)) == u16);
    }
    // A lone surrogate becomes U+FFFD, as Windows converts it.
    const std::wstring lone = {L'a', static_cast<wchar_t>(0xD800), L'b'};
    CHECK_EQ(lol::Utf16ToUtf8(std::u16string(lone.begin(), lone.end())), Utf8(lone));
}

// ------------------------------------------------------------- the relay

TEST_CASE(RelayIsStartedWithItsArgumentsInItsFolderAndEnded) {
    TempDir temp(L"Tolvane 工具 (测试)");
    CopyProgram(ExeDir() / L"Proxy" / L"Portrelay.exe", temp.path() / L"Proxy", L"Portrelay.exe");
    fs::path record = temp.path() / L"relay.record";
    // As the channel starts it: the program's folder and the relay's path
    // below it, with the client's port.
    std::string workdir = Utf8(temp.path());
    std::string program = workdir + "/Proxy/Portrelay.exe";
    Ender relay;
    {
        RecordTo to(record);
        relay.process = Win32Api::Start(program, {"-p", "51234"}, workdir);
    }
    REQUIRE(relay.process.has_value());
    CHECK_EQ(relay.process->ProcessName, std::string("Portrelay"));
    REQUIRE(WaitFor([&] { return HasLine(record, "ready"); }));
    std::vector<std::string> expected = {program, "-p", "51234"};
    CHECK_EQ(ArgLines(record), expected);
    CHECK(HasLine(record, "cwd " + workdir));

    std::optional<std::string> line;
    CHECK_EQ(Win32Api::Retrieve(*relay.process, line), 0);
    CHECK_EQ(Win32Api::CommandLineToArgs(line), expected);

    // The orderly exit: every relay by name, any letter case; it has no
    // window, so it is ended.
    std::vector<Process> relays;
    REQUIRE(WaitFor([&] {
        relays = Win32Api::GetProcessesByName("portrelay", true);
        return relays.size() == 1;
    }));
    CHECK_EQ(relays[0].Id, relay.process->Id);
    CHECK(!Win32Api::CloseMainWindow(relays[0]));
    CHECK(Win32Api::Kill(relays[0]));
    CHECK(Win32Api::HasExited(relays[0]));
    CHECK(WaitFor([] { return Win32Api::GetProcessesByName("Portrelay", true).empty(); }));
}

TEST_CASE(StartedProgramsGetEachArgumentUnchanged) {
    TempDir temp;
    fs::path exe = CopyProgram(ExeDir() / L"LeagueClientUx.exe", temp.path(), L"Probe.exe");
    fs::path record = temp.path() / L"args.record";
    const std::vector<std::string> args = {
        "plain",   "with blank", "q\"uote",   "back\\slash", "trail\\",
        "\\\\\"x", "",           "中文 参数", "tab\there",   "--remoting-auth-token=秘密"};
    Ender probe;
    {
        RecordTo to(record);
        probe.process = Win32Api::Start(Utf8(exe), args);
    }
    REQUIRE(probe.process.has_value());
    REQUIRE(WaitFor([&] { return HasLine(record, "ready"); }));
    std::vector<std::string> expected = {Utf8(exe)};
    expected.insert(expected.end(), args.begin(), args.end());
    CHECK_EQ(ArgLines(record), expected);
    CHECK(Win32Api::Kill(*probe.process));
}

TEST_CASE(AProgramThatIsNotThereIsNotStarted) {
    TempDir temp;
    CHECK(
        !Win32Api::Start(Utf8(temp.path() / L"Proxy" / L"Portrelay.exe"), {"-p", "1"}).has_value());
}

// ------------------------------------------------------------------ input

// A probe window in a process of its own; the record lists what reached it.
struct Window {
    fs::path record;
    Ender process;

    Window(const fs::path& exe, const fs::path& recordFile) : record(recordFile) {
        // Shown, and its chat line focused.
        process.process = Win32Api::Start(Utf8(exe), {Utf8(record)});
        REQUIRE(process.process.has_value());
        REQUIRE(WaitFor([&] { return HasLine(record, "ready"); }));
    }
    std::int32_t id() const { return process.process->Id; }
};

std::string Hex(unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

// A window of this thread, as the program's own window that the user has
// just clicked: it holds the focus when the typing starts.
class OwnWindow {
  public:
    OwnWindow() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW cls{};
            cls.lpfnWndProc = &OwnWindow::Proc;
            cls.hInstance = GetModuleHandleW(nullptr);
            cls.lpszClassName = L"TolvaneTestWindow";
            registered = RegisterClassW(&cls) != 0;
        }
        hwnd_ = CreateWindowExW(0, L"TolvaneTestWindow", L"Tolvane", WS_OVERLAPPEDWINDOW, 400, 40,
                                320, 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        SetFocus(hwnd_);
    }
    ~OwnWindow() {
        DestroyWindow(hwnd_);
        Pump();
    }
    HWND hwnd() const { return hwnd_; }
    const std::vector<std::string>& keys() const { return keys_; }
    bool hasKey(const std::string& line) const {
        return std::find(keys_.begin(), keys_.end(), line) != keys_.end();
    }

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    std::vector<std::string> keys_;
};

// The game window in a process of its own, in front, its chat line holding
// the focus. (Wine keeps the foreground apart from input queues joined by
// AttachThreadInput, so the Enter reaches the game only while it is in
// front; Windows moves the foreground with the joined queue.)
struct Desk {
    TempDir temp;
    Window game;
    Desk() : game(ExeDir() / L"League of Legends.exe", temp.path() / L"game.record") {
        // An ended game of an earlier case may linger in the listing a moment.
        REQUIRE(WaitFor([&] {
            auto games = Win32Api::GetProcessesByName("League of Legends");
            return games.size() == 1 && games[0].Id == game.id();
        }));
        REQUIRE(WaitFor([&] {
            return GetForegroundWindow() ==
                   reinterpret_cast<HWND>(Win32Api::MainWindowHandle(game.id()));
        }));
        REQUIRE(Lines(game.record).back() == "ready");
    }
    // What reached the game once it was ready.
    std::vector<std::string> sinceReady() const {
        auto lines = Lines(game.record);
        auto it = std::find(lines.begin(), lines.end(), "ready");
        return std::vector<std::string>(it == lines.end() ? it : it + 1, lines.end());
    }
};

// A key through the input queue after everything else, so that all input
// sent before it has arrived once the window has seen it.
constexpr std::uint16_t kBarrierKey = VK_F24;

void Barrier(const Window& window) {
    Win32Api::WINtest::SendInputKeyPressAndRelease(kBarrierKey);
    CHECK(WaitFor([&] { return HasLine(window.record, "keyup " + Hex(kBarrierKey)); }));
}

void Barrier(const OwnWindow& window) {
    Win32Api::WINtest::SendInputKeyPressAndRelease(kBarrierKey);
    CHECK(WaitFor([&] { return window.hasKey("keyup " + Hex(kBarrierKey)); }));
}

LRESULT CALLBACK OwnWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<OwnWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const char* what = nullptr;
    switch (msg) {
        case WM_KEYDOWN:
            what = "keydown";
            break;
        case WM_KEYUP:
            what = "keyup";
            break;
        case WM_SYSKEYDOWN:
            what = "syskeydown";
            break;
        case WM_SYSKEYUP:
            what = "syskeyup";
            break;
        case WM_CHAR:
            what = "char";
            break;
        case WM_SYSCHAR:
            what = "syschar";
            break;
        case WM_DEADCHAR:
            what = "deadchar";
            break;
        case WM_IME_CHAR:
            what = "imechar";
            break;
    }
    if (self && what) {
        self->keys_.push_back(std::string(what) + " " + Hex(static_cast<unsigned>(wParam)));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

struct TypingCase {
    const char* name;
    std::int32_t key;
    std::u16string text;
};

// As the typing step does it: the first process named "League of Legends",
// its main window; focus and Enter; then one WM_CHAR per UTF-16 unit to the
// handle narrowed to 32 bits.
void Type(const TypingCase& c, const Desk& desk) {
    std::uint32_t owner = 0;
    auto games = Win32Api::GetProcessesByName("League of Legends");
    Win32Api::HWND window = games.empty() ? 0 : Win32Api::MainWindowHandle(games.front().Id);
    if (window != 0) {
        CHECK(Win32Api::GetWindowThreadProcessId(window, owner) != 0);
        CHECK_EQ(owner, static_cast<std::uint32_t>(desk.game.id()));
    }
    Win32Api::SimulateInputKey_(window, c.key);
    if (window != 0) CHECK(WaitFor([&] { return HasLine(desk.game.record, "keyup d"); }));
    auto narrowed = static_cast<std::int32_t>(window);
    CHECK_EQ(static_cast<Win32Api::HWND>(narrowed), window);
    for (char16_t unit : c.text) {
        std::int32_t posted = Win32Api::PostMessage(narrowed, 0x102, unit, 1);
        CHECK(window != 0 ? posted != 0 : posted == 0);
    }
}

void TypeIntoTheGame(const TypingCase& c) {
    std::printf("  case %s\n", c.name);
    Desk desk;
    Type(c, desk);
    Barrier(desk.game);
    CHECK(Win32Api::CloseMainWindow(*desk.game.process.process));

    std::vector<std::string> expected = {"chat blur", "focus", "keydown d", "char d", "keyup d"};
    for (char16_t unit : c.text) expected.push_back("char " + Hex(unit));
    expected.insert(expected.end(),
                    {"keydown " + Hex(kBarrierKey), "keyup " + Hex(kBarrierKey), "close"});
    CHECK_EQ(desk.sinceReady(), expected);
}

TEST_CASE(TheGameWindowGetsFocusOneEnterThenExactlyThePostedUnits) {
    const TypingCase cases[] = {
        {"chinese", 13, u"胜率 60% 中文聊天"},
        {"plus", 13, u"1+1=2 +"},
        {"outside_basic_plane", 13, u"\U0001F600"},  // posted as d83d, de00
        {"mixed_other_key", 65, u"KDA+3.5 \U0001F600胜 \U0001D11E"},
        {"empty", 13, u""},
    };
    static_assert(sizeof(u"\U0001F600") / sizeof(char16_t) == 3);
    for (const TypingCase& c : cases) TypeIntoTheGame(c);
}

TEST_CASE(NoGameProcessMeansNothingIsTypedAnywhere) {
    Desk desk;
    Win32Api::HWND gone = Win32Api::MainWindowHandle(desk.game.id());
    REQUIRE(gone != 0);
    REQUIRE(Win32Api::Kill(*desk.game.process.process));
    REQUIRE(WaitFor([] { return Win32Api::GetProcessesByName("League of Legends").empty(); }));
    CHECK_EQ(Win32Api::MainWindowHandle(desk.game.id()), 0);
    CHECK_EQ(Win32Api::PostMessage(static_cast<std::int32_t>(gone), 0x102, 'a', 1), 0);

    // The program's own window has the focus now; nothing may reach it,
    // nor this thread's own queue.
    OwnWindow own;
    REQUIRE(WaitFor([&] { return GetForegroundWindow() == own.hwnd(); }));
    Type({"no_game", 13, u"胜+\U0001F600"}, desk);
    Barrier(own);
    std::vector<std::string> expected = {"keydown " + Hex(kBarrierKey),
                                         "keyup " + Hex(kBarrierKey)};
    CHECK_EQ(own.keys(), expected);
    MSG msg;
    CHECK(!PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
}

// ------------------------------------------------------- system messages

TEST_CASE(SystemMessagesReachTheLinkAsUtf8) {
    std::string text = Win32Api::GetSysErrMsg(ERROR_FILE_NOT_FOUND);
    CHECK(!text.empty());
    CHECK(ValidUtf8(text));
    CHECK_EQ(Win32Api::GetSysErrMsg(0x7FFFFFF0), std::string());
}

// What a Chinese system gives: the ANSI code page is GBK there, so only the
// wide call converted to UTF-8 gives text the log can hold. Wine takes the
// code pages from the locale it starts in: run.sh runs "--system-message"
// under zh_CN first and names its output in TOLVANE_CHINESE_MESSAGE.
TEST_CASE(SystemMessagesOfAChineseSystemReachTheLinkAsUtf8) {
    wchar_t file[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(L"TOLVANE_CHINESE_MESSAGE", file, MAX_PATH * 2);
    REQUIRE(n > 0 && n < MAX_PATH * 2);
    auto lines = Lines(fs::path(std::wstring(file, n)));
    REQUIRE(lines.size() == 2);
    CHECK_EQ(lines[0], std::string("936"));
    CHECK(ValidUtf8(lines[1]));
    std::wstring wide = Wide(lines[1]);
    CHECK_MSG(
        std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c >= 0x4E00 && c <= 0x9FFF; }),
        lines[1]);
}

}  // namespace

// "--system-message FILE": writes the ANSI code page and the system's
// message for a missing file, as the link gets it, one line each.
int WriteSystemMessage(const char* file) {
    std::string text = Win32Api::GetSysErrMsg(ERROR_FILE_NOT_FOUND);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    FILE* f = std::fopen(file, "wb");
    if (!f) return 2;
    std::fprintf(f, "%u\n%s\n", GetACP(), text.c_str());
    std::fclose(f);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--system-message") return WriteSystemMessage(argv[2]);
    _setmode(_fileno(stdout), _O_BINARY);
    // The typing runs on a thread with a message queue, as the UI thread is.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    return check::RunAll(argc, argv);
}
