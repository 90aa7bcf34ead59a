// The settings file: its exact form, reading it back, and replacing it
// without ever losing the previous file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LOL_JSON.h"
#include "config/ConfigFile.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed with everything in it at the end of the scope. Tests
// can therefore list the folder and count any leftover file as the writer's.
class TempDir {
  public:
    TempDir() {
        // mkdtemp replaces the six X characters inside this very string, so it needs a writable
        // copy, and the string holds the real name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "settings_tests.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        path_ = tmpl;
    }
    ~TempDir() {
        // With an error code, remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }

  private:
    fs::path path_;
};

// Reads raw bytes, so that comparisons are exact. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// file is complete when this returns.
void Put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Directory order is unspecified, so the names are sorted before tests compare them with a fixed
// list.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// An absent title (lol::Text{}) and an empty one ("") are different values. The first is written
// as null.
Player Mark(const std::string& name, lol::Text title) {
    Player p;
    p.Name = name;
    p.Title = std::move(title);
    return p;
}

// Mixes set and unset flags, present and absent texts, and a name with a quote and a backslash.
// kSampleBytes spells out this same record, so the two must be changed together.
Config Sample() {
    Config c;
    c.IsSendHorse = true;
    c.IsChampSelect = true;
    c.IsDrawBackground = true;
    HeroInfo annie;
    annie.alias = "Annie";
    annie.ID = "1";
    annie.name = "黑暗之女";
    annie.keywords = "安妮,火女";
    annie.squarePortraitPath = "/lol-game-data/assets/v1/champion-icons/1.png";
    c.Select = annie;
    // The map is optional and starts out absent, so it has to be created before players can be
    // set.
    c.PlayerInfo.emplace();
    c.PlayerInfo->set("甲\"乙\\丙", Mark("甲\"乙\\丙", "大腿"));
    c.PlayerInfo->set("Faker", Mark("Faker", lol::Text{}));
    return c;
}

// The exact file: fixed field order, no spaces, no newline at the end. Chinese text stands as it
// is, and only the quote and backslash are escaped. Players keep the order in which they were
// added; sorted by bytes, Faker would come first.
const char* const kSampleBytes =
    R"({"IsSendHorse":true,"IsReadyCheck":false,"IsChampSelect":true,"IsDrawSOLO":false,)"
    R"("IsDrawBackground":true,"Select":{"alias":"Annie","ID":"1","name":"黑暗之女",)"
    R"("keywords":"安妮,火女","squarePortraitPath":"/lol-game-data/assets/v1/champion-icons/1.png",)"
    R"("HeadImg":null},"PlayerInfo":{"甲\"乙\\丙":{"Name":"甲\"乙\\丙","Title":"大腿","GameId":null},)"
    R"("Faker":{"Name":"Faker","Title":null,"GameId":null}}})";

}  // namespace

// ---- the file's form ------------------------------------------------------------

TEST(ConfigForm, KnownRecordGivesExactBytes) {
    TempDir dir;
    ASSERT_TRUE(lol::WriteConfigFile(Sample(), dir / "Config.json"));
    EXPECT_EQ(Slurp(dir / "Config.json"), kSampleBytes);
}

TEST(ConfigForm, AbsentPartsAreWrittenAsNull) {
    struct Case {
        const char* what;
        Config config;
        const char* json;
    };
    // An empty map is written as {} and an absent one as null, so both are tested.
    Config emptyMap;
    emptyMap.PlayerInfo.emplace();
    emptyMap.IsDrawSOLO = true;
    Config withPicture;
    // Picture bytes are written in base64: 1, 2, 3 form the 6-bit groups 0, 16, 8, 3, which are A,
    // Q, I, D.
    withPicture.Select.emplace().HeadImg = std::vector<std::uint8_t>{1, 2, 3};
    const Case cases[] = {
        {"new record", Config{},
         R"({"IsSendHorse":false,"IsReadyCheck":false,"IsChampSelect":false,"IsDrawSOLO":false,"IsDrawBackground":false,"Select":null,"PlayerInfo":null})"},
        {"empty map", emptyMap,
         R"({"IsSendHorse":false,"IsReadyCheck":false,"IsChampSelect":false,"IsDrawSOLO":true,"IsDrawBackground":false,"Select":null,"PlayerInfo":{}})"},
        {"picture bytes", withPicture,
         R"({"IsSendHorse":false,"IsReadyCheck":false,"IsChampSelect":false,"IsDrawSOLO":false,"IsDrawBackground":false,"Select":{"alias":null,"ID":null,"name":null,"keywords":null,"squarePortraitPath":null,"HeadImg":"AQID"},"PlayerInfo":null})"},
    };
    for (const Case& c : cases) EXPECT_EQ(LOL_JSON::ToJsonString(c.config), c.json) << c.what;
}

// ---- reading back ---------------------------------------------------------------

TEST(ConfigRead, RoundTripRestoresEverything) {
    TempDir dir;
    Config c = Sample();
    // Names differing only in letter case are two players; control characters survive too.
    c.PlayerInfo->set("faker", Mark("faker", "line1\nline2\t\u0001"));
    // The slash must not split the name, and the empty title must come back as "" and not as
    // absent.
    c.PlayerInfo->set("名字/带斜杠", Mark("名字/带斜杠", ""));
    ASSERT_TRUE(lol::WriteConfigFile(c, dir / "Config.json"));
    auto back = lol::ReadConfigFile(dir / "Config.json");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
    // Two players come from Sample and two were added here. Had the names been matched without
    // regard to case, faker would have replaced Faker and only three would remain.
    ASSERT_EQ(back->PlayerInfo->size(), 4u);
    EXPECT_EQ(back->PlayerInfo->find("Faker")->Title, std::nullopt);
    EXPECT_EQ(back->PlayerInfo->find("faker")->Title, "line1\nline2\t\u0001");
    EXPECT_EQ(back->PlayerInfo->find("名字/带斜杠")->Title, "");
}

// Field names match in any letter case, unlike player names, which are keys of the map. A null
// flag reads as false.
TEST(ConfigRead, KeysInAnyCaseBindAndExtrasAreDroppedAtNextWrite) {
    TempDir dir;
    Put(dir / "Config.json",
        R"({"issendhorse":true,"ISREADYCHECK":true,"ischampselect":false,"isdrawsolo":true,)"
        R"("isdrawbackground":null,"unknown":[1,{"x":2}],"select":{"id":"7","Alias":"LeBlanc","extra":1},)"
        R"("playerinfo":{"Uzi":{"name":"Uzi","TITLE":"t","gameid":null,"more":true}}})");
    auto c = lol::ReadConfigFile(dir / "Config.json");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsSendHorse);
    EXPECT_TRUE(c->IsReadyCheck);
    EXPECT_FALSE(c->IsChampSelect);
    EXPECT_TRUE(c->IsDrawSOLO);
    EXPECT_FALSE(c->IsDrawBackground);
    ASSERT_TRUE(c->Select);
    EXPECT_EQ(c->Select->ID, "7");
    EXPECT_EQ(c->Select->alias, "LeBlanc");
    ASSERT_TRUE(c->PlayerInfo);
    EXPECT_EQ(c->PlayerInfo->find("Uzi")->Title, "t");

    ASSERT_TRUE(lol::WriteConfigFile(*c, dir / "Config.json"));
    // Writing again restores the fixed spelling and order: alias comes before ID although the file
    // had them the other way round, and the unknown entries are gone.
    EXPECT_EQ(
        Slurp(dir / "Config.json"),
        R"({"IsSendHorse":true,"IsReadyCheck":true,"IsChampSelect":false,"IsDrawSOLO":true,)"
        R"("IsDrawBackground":false,"Select":{"alias":"LeBlanc","ID":"7","name":null,"keywords":null,)"
        R"("squarePortraitPath":null,"HeadImg":null},"PlayerInfo":{"Uzi":{"Name":"Uzi","Title":"t","GameId":null}}})");
}

TEST(ConfigRead, MissingOrBrokenFilesGiveNoRecord) {
    TempDir dir;
    EXPECT_FALSE(lol::ReadConfigFile(dir / "Config.json"));
    EXPECT_FALSE(lol::ReadConfigFile(dir.path()));  // a folder, not a file
    // Most of these are not valid JSON for a record, but "null" is valid JSON and still gives
    // none. One wrong type or some trailing text rejects the whole file, so no half-filled record
    // comes back.
    const char* broken[] = {
        "",
        "null",
        R"({"IsSendHorse":true)",
        R"({"IsSendHorse":"maybe"})",
        R"({"PlayerInfo":[{"Name":"a"}]})",
        R"({"Select":"Annie"})",
        R"({"IsSendHorse":true} trailing)",
    };
    for (const char* text : broken) {
        Put(dir / "Config.json", text);
        EXPECT_FALSE(lol::ReadConfigFile(dir / "Config.json")) << text;
    }
    // A byte-order mark that an editor added is no content.
    Put(dir / "Config.json", "\xEF\xBB\xBF{\"IsDrawSOLO\":true}");
    auto c = lol::ReadConfigFile(dir / "Config.json");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsDrawSOLO);
}

// ---- replacing the file -------------------------------------------------------------

TEST(ConfigWrite, ReplacesTheFileAndLeavesNothingElse) {
    TempDir dir;
    // The old content is much longer than the new. A write over it without cutting the file would
    // leave a tail of x characters.
    Put(dir / "Config.json", std::string(10000, 'x'));
    ASSERT_TRUE(lol::WriteConfigFile(Sample(), dir / "Config.json"));
    EXPECT_EQ(Slurp(dir / "Config.json"), kSampleBytes);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Config.json"});
}

TEST(ConfigWrite, WritesIntoTheWorkingDirectoryByDefault) {
    TempDir dir;
    fs::path old = fs::current_path();
    // Run in a child so the change of directory touches no other test.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        fs::current_path(dir.path());
        bool ok = lol::WriteConfigFile(Sample()) && lol::ReadConfigFile() == Sample();
        // _exit leaves at once, so the child does not run the parent's exit handlers or flush its
        // copied output buffers a second time.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(dir / "Config.json"), kSampleBytes);
    EXPECT_EQ(fs::current_path(), old);
}

TEST(ConfigWrite, FailureIsReportedWhenTheFolderCannotHoldIt) {
    TempDir dir;
    // A plain file stands where a folder is needed, so nothing can be created below it.
    Put(dir / "plain", "a file, not a folder");
    EXPECT_FALSE(lol::WriteConfigFile(Sample(), dir / "plain" / "Config.json"));
    EXPECT_EQ(Slurp(dir / "plain"), "a file, not a folder");

    // The target is a folder that the rename cannot replace.
    fs::create_directories(dir / "Config.json" / "inside");
    EXPECT_FALSE(lol::WriteConfigFile(Sample(), dir / "Config.json"));
    EXPECT_TRUE(fs::is_directory(dir / "Config.json" / "inside"));
    // Neither failure may leave a temporary file behind.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"Config.json", "plain"}));
}

// A child process writes with its file size capped below the new content:
// either the write fails (disk full) or the process dies mid-write (crash).
namespace {

enum class Fault { DiskFull, CrashMidWrite, NoFileHandles };

// Dies on the spot, as a crash would, without leaving a core file around.
void DieAbruptly(int) {
    // _exit runs no destructors, so any cleanup in the writer is skipped. The value 9 tells this
    // end apart from the 3 of a reported failure.
    _exit(9);
}

// The limits are set in a child because they would otherwise hold for the whole test program.
// Returns the raw wait status, which the caller has to take apart, or -1 if no child could be
// made.
int WriteInChild(const fs::path& target, const Config& c, Fault fault) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (fault == Fault::NoFileHandles) {
            // Files already open stay open, but opening another one fails.
            rlimit lim{0, 0};
            setrlimit(RLIMIT_NOFILE, &lim);
        } else {
            // Going past the size limit raises SIGXFSZ. When it is ignored, the write returns an
            // error instead, as on a full disk; otherwise the handler ends the process in the
            // middle of the write.
            signal(SIGXFSZ, fault == Fault::DiskFull ? SIG_IGN : DieAbruptly);
            // 64 bytes is less than even the sample record needs, so the write cannot finish.
            rlimit lim{64, 64};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        _exit(lol::WriteConfigFile(c, target) ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

// For each fault, the old file must stay byte for byte as it was, which holds only if the new
// content is completed elsewhere before it takes the old one's place.
TEST(ConfigWrite, AFailedWriteLeavesThePreviousFileWhole) {
    Config big = Sample();
    for (int i = 0; i < 200; ++i) {
        std::string name = "玩家" + std::to_string(i);
        big.PlayerInfo->set(name, Mark(name, "标记"));
    }
    for (Fault fault : {Fault::DiskFull, Fault::CrashMidWrite, Fault::NoFileHandles}) {
        SCOPED_TRACE(static_cast<int>(fault));
        TempDir dir;
        ASSERT_TRUE(lol::WriteConfigFile(Sample(), dir / "Config.json"));

        int status = WriteInChild(dir / "Config.json", big, fault);
        // After a crash the folder is not checked for leftovers, since a process that died could
        // not clean up.
        if (fault == Fault::CrashMidWrite) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 9);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 3);  // reported as a failure
            // A failed write cleans up after itself.
            EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Config.json"});
        }
        EXPECT_EQ(Slurp(dir / "Config.json"), kSampleBytes);
        EXPECT_EQ(lol::ReadConfigFile(dir / "Config.json"), Sample());

        // The next write goes through, whatever a crash left behind.
        ASSERT_TRUE(lol::WriteConfigFile(big, dir / "Config.json"));
        // The limits died with the child, so this write from the parent shows that a leftover file
        // does not block it.
        EXPECT_EQ(lol::ReadConfigFile(dir / "Config.json"), big);
    }
}
