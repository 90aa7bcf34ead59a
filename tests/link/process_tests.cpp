// Process services against real processes: listing by name, reading and
// rebuilding command lines, starting and ending programs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "LinkTestSupport.h"
#include "TestPeers.h"
#include "ops/LCUAPI_Discovery.h"
#include "platform/Win32Api.h"

namespace fs = std::filesystem;
using Win32Api::Process;

namespace {

std::vector<std::int32_t> Ids(const std::vector<Process>& list) {
    std::vector<std::int32_t> ids;
    for (auto& p : list) ids.push_back(p.Id);
    return ids;
}

bool Listed(const std::string& name, pid_t pid, bool ignoreCase = false) {
    auto ids = Ids(Win32Api::GetProcessesByName(name, ignoreCase));
    return std::find(ids.begin(), ids.end(), pid) != ids.end();
}

// A copy of the fake client under another file name, running with a token.
struct NamedClient {
    testpeers::Scenario scenario;
    testpeers::ChildProcess child;
    int port = testpeers::FreePort();

    NamedClient(const fs::path& dir, const std::string& name, const std::string& token) {
        scenario.route("GET", "/ping", {testpeers::Response::Text("\"pong\"")});
        scenario.write();
        auto exe = linktest::CopyProgram(FAKE_CLIENT_BIN, dir, name);
        EXPECT_TRUE(
            child.start(exe.string(), linktest::ClientArgs(port, token, scenario.dir().string())));
        EXPECT_TRUE(testpeers::WaitForPort(port, 10000));
    }
};

}  // namespace

TEST(ProcessList, FindsTheClientByItsExactFileName) {
    testpeers::TempDir dir("plist");
    NamedClient exact(dir / "a", "LeagueClientUx", "tok-a");
    NamedClient lower(dir / "b", "leagueclientux", "tok-b");

    EXPECT_TRUE(Listed("LeagueClientUx", exact.child.pid()));
    EXPECT_FALSE(Listed("LeagueClientUx", lower.child.pid()));
    EXPECT_TRUE(Listed("leagueclientux", lower.child.pid()));
    EXPECT_FALSE(Listed("LeagueClient", exact.child.pid()));
    EXPECT_FALSE(Listed("LeagueClientUx.exe", exact.child.pid()));
    // The relay cleanup compares without regard to case.
    EXPECT_TRUE(Listed("LEAGUECLIENTUX", exact.child.pid(), true));
    EXPECT_TRUE(Listed("LEAGUECLIENTUX", lower.child.pid(), true));
}

TEST(ProcessList, NamesLongerThanTheKernelsShortNameAreFound) {
    testpeers::TempDir dir("plong");
    NamedClient client(dir.path(), "League of Legends", "tok-long");
    EXPECT_TRUE(Listed("League of Legends", client.child.pid()));
    EXPECT_FALSE(Listed("League of Legen", client.child.pid()));  // what "comm" holds
}

TEST(ProcessList, ListedInAscendingIdOrder) {
    auto all = Ids(Win32Api::GetProcessesByName("LeagueClientUx"));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

TEST(GetCommandLines, TheFirstListedProcessIsRead) {
    testpeers::TempDir dir("pfirst");
    std::string name = "TvDisc" + std::to_string(getpid());
    NamedClient one(dir / "1", name, "token-one");
    NamedClient two(dir / "2", name, "token-two");

    auto listed = Win32Api::GetProcessesByName(name);
    ASSERT_EQ(listed.size(), 2u);
    std::string expectedToken = listed[0].Id == one.child.pid() ? "token-one" : "token-two";
    std::string line = LCUAPI::GetCommandLines(name);
    EXPECT_NE(line.find("\"--remoting-auth-token=" + expectedToken + "\""), std::string::npos)
        << line;
    EXPECT_EQ(line.find(expectedToken == "token-one" ? "token-two" : "token-one"),
              std::string::npos);
}

TEST(GetCommandLines, NoSuchProcessGivesTheEmptyText) {
    EXPECT_EQ(LCUAPI::GetCommandLines("TvNoSuchProcess" + std::to_string(getpid())), "");
}

TEST(Retrieve, RebuildsOneQuotedWindowsStyleLine) {
    // Arguments with blanks, quotes, backslashes and non-ASCII text: each is
    // quoted so that the Windows splitting rules give it back unchanged.
    // The shell's sleep lets go of the test's output, so that it cannot
    // keep the test open once the shell is gone.
    std::vector<std::string> args = {"-c",      "sleep 60 >/dev/null 2>&1; :",
                                     "plain",   "with blank",
                                     "q\"uote", "back\\slash",
                                     "trail\\", "\\\\\"x",
                                     "",        "--remoting-auth-token=秘密"};
    testpeers::ChildProcess child;
    ASSERT_TRUE(child.start("/bin/sh", args));
    std::optional<std::string> line;
    // The child may still be between fork and exec.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(Win32Api::Retrieve(Process{child.pid(), "sh"}, line), 0);
        if (line->find("plain") != std::string::npos) break;
        usleep(10000);
    }
    ASSERT_TRUE(line);
    EXPECT_EQ(
        line->rfind("\"/bin/sh\" \"-c\" \"sleep 60 >/dev/null 2>&1; :\" \"plain\" \"with blank\" ",
                    0),
        0u)
        << *line;
    auto parsed = Win32Api::CommandLineToArgs(line);
    std::vector<std::string> expected = {"/bin/sh"};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(parsed, expected);
}

TEST(Retrieve, AGoneProcessGivesACodeAndNoText) {
    testpeers::ChildProcess child;
    ASSERT_TRUE(child.start("/bin/true", {}));
    pid_t pid = child.pid();
    child.wait();
    std::optional<std::string> line = "stale";
    EXPECT_LT(Win32Api::Retrieve(Process{pid, "true"}, line), 0);
    EXPECT_FALSE(line);
}

TEST(ErrorToString, TextsByCode) {
    const std::pair<int, const char*> table[] = {
        {0, "Success"},
        {-1, "Failed to open process for reading"},
        {-2, "Failed to query process information"},
        {-3, "PEB address was null"},
        {-4, "Failed to read PEB information"},
        {-5, "Failed to read process parameters"},
        {-6, "Failed to read command line from process"},
    };
    for (auto& [code, text] : table) EXPECT_EQ(Win32Api::ErrorToString(code), text) << code;
}

TEST(CommandLineToArgs, WindowsSplittingRules) {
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
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},     // 2n+1 backslashes + quote: n and a quote
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},  // 2n backslashes + quote: n, quote toggles
        {"p a\\b\\\\c", {"p", "a\\b\\\\c"}},   // backslashes without a quote stay
        {"p \"\"", {"p", ""}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"p \"--app-port=1\" \"--remoting-auth-token=x y\"",
         {"p", "--app-port=1", "--remoting-auth-token=x y"}},
    };
    for (auto& c : table)
        EXPECT_EQ(Win32Api::CommandLineToArgs(c.line), c.args) << c.line.value_or("<none>");
}

TEST(CommandLineFromBuffer, StopsAtTheFirstNulAndNeverReadsPastTheBuffer) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::size_t size;  // bytes handed over (the rest lies beyond the buffer)
        std::string text;
    };
    const Case table[] = {
        {{'a', 0, 'b', 0, 0, 0, 'c', 0}, 8, "ab"},
        {{'a', 0, 'b', 0, 'c', 0, 'X', 0}, 6, "abc"},  // no NUL: all of it, nothing more
        {{'a', 0, 'b'}, 3, "a"},                       // a half unit at the end is not text
        {{0x2D, 0x4E, 0x87, 0x65}, 4, "中文"},
        {{0x3D, 0xD8, 0x00, 0xDE}, 4, "\xF0\x9F\x98\x80"},  // a surrogate pair
        {{0x00, 0xD8, 'a', 0},
         4,
         "\xEF\xBF\xBD"
         "a"},  // a lone surrogate
        {{}, 0, ""},
    };
    for (auto& c : table)
        EXPECT_EQ(Win32Api::Win32Native::CommandLineFromBuffer(c.bytes.data(), c.size), c.text);
}

TEST(ReadStructFromProcessMemory, ReadsAWholeStructureOrGivesZeros) {
    Win32Api::Win32Native::UnicodeString source{12, 14, 0, 0x1122334455667788ull};
    Win32Api::Win32Native::UnicodeString out{};
    auto self = static_cast<Win32Api::Win32Native::ProcessHandle>(getpid());
    ASSERT_TRUE(Win32Api::ReadStructFromProcessMemory(
        self, reinterpret_cast<std::uintptr_t>(&source), out));
    EXPECT_EQ(out.Length, 12);
    EXPECT_EQ(out.MaximumLength, 14);
    EXPECT_EQ(out.Buffer, 0x1122334455667788ull);

    Win32Api::Win32Native::PEB peb;
    std::memset(&peb, 0xAB, sizeof peb);
    EXPECT_FALSE(Win32Api::ReadStructFromProcessMemory(self, 0, peb));
    Win32Api::Win32Native::PEB zero{};
    EXPECT_EQ(std::memcmp(&peb, &zero, sizeof peb), 0);
}

TEST(StartProcess, RunsDirectlyInTheGivenDirectory) {
    testpeers::TempDir dir("pstart");
    auto started = Win32Api::Start(
        "/bin/sh", {"-c", "pwd > where.txt; echo \"$1\" > arg.txt", "sh", "a b;$(x)"}, dir.str());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->ProcessName, "sh");
    for (int i = 0; i < 500 && !Win32Api::HasExited(*started); ++i) usleep(10000);
    EXPECT_TRUE(Win32Api::HasExited(*started));
    EXPECT_EQ(testpeers::ReadFile(dir / "where.txt"), fs::canonical(dir.path()).string() + "\n");
    EXPECT_EQ(testpeers::ReadFile(dir / "arg.txt"),
              "a b;$(x)\n");  // one argument, no shell between
}

TEST(StartProcess, AMissingProgramIsNotStarted) {
    testpeers::TempDir dir("pmissing");
    EXPECT_FALSE(Win32Api::Start((dir / "Proxy" / "Portrelay").string(), {"-p", "1"}, dir.str()));
    EXPECT_FALSE(Win32Api::Start("/bin/true", {}, (dir / "no-such-dir").string()));
}

TEST(EndProcess, AskingEndsAPoliteProcess) {
    auto p = Win32Api::Start("/bin/sleep", {"60"});
    ASSERT_TRUE(p);
    EXPECT_FALSE(Win32Api::HasExited(*p));
    EXPECT_TRUE(Win32Api::CloseMainWindow(*p));
    EXPECT_TRUE(Win32Api::HasExited(*p));
}

TEST(EndProcess, KillEndsAProcessThatIgnoresTheRequest) {
    // exec keeps the ignored SIGTERM, so sleep itself ignores it.
    auto p = Win32Api::Start("/bin/sh", {"-c", "trap '' TERM; exec sleep 60"});
    ASSERT_TRUE(p);
    for (int i = 0; i < 500; ++i) {
        std::optional<std::string> line;
        if (Win32Api::Retrieve(*p, line) == 0 && line->find("\"sleep\"") != std::string::npos)
            break;
        usleep(10000);
    }
    EXPECT_FALSE(Win32Api::CloseMainWindow(*p));
    EXPECT_FALSE(Win32Api::HasExited(*p));
    EXPECT_TRUE(Win32Api::Kill(*p));
    EXPECT_TRUE(Win32Api::HasExited(*p));
}

TEST(EndProcess, AProcessStartedElsewhereCanBeKilled) {
    testpeers::ChildProcess child;
    ASSERT_TRUE(child.start("/bin/sleep", {"60"}));
    EXPECT_TRUE(Win32Api::Kill(Process{child.pid(), "sleep"}));
    EXPECT_TRUE(Win32Api::HasExited(Process{child.pid(), "sleep"}));
    EXPECT_EQ(child.wait(5000), 128 + SIGKILL);  // left for its owner to reap
}
