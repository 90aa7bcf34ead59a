#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "LOL_JSON.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh working directory, as the log and the rune
// icon folder are resolved against it.
class InTempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("tolvane-util-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    std::string ReadLog() {
        std::ifstream f(
            fs::path(std::u8string(u8"日志_") +
                     std::u8string(LOL_JSON::time_id().begin(), LOL_JSON::time_id().end())),
            std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    fs::path old_, dir_;
};

}  // namespace

TEST_F(InTempDir, LogAppendsLinesWithCrLfToOneFileWithoutExtension) {
    LOL_JSON::Log("a");
    LOL_JSON::Log();
    LOL_JSON::Log("中文 b");
    EXPECT_EQ(ReadLog(), "a\r\n\r\n中文 b\r\n");
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_)) {
        auto u8 = e.path().filename().u8string();
        names.emplace_back(u8.begin(), u8.end());
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "日志_" + LOL_JSON::time_id());
    EXPECT_EQ(LOL_JSON::time_id().find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(InTempDir, LogFromManyThreadsLandsWhole) {
    const int threads = 16, lines = 200;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            for (int i = 0; i < lines; ++i)
                LOL_JSON::Log("thread " + std::to_string(t) + " line " + std::to_string(i) +
                              std::string(200, 'x'));
        });
    for (auto& th : pool) th.join();
    std::string log = ReadLog();
    std::set<std::string> seen;
    std::size_t pos = 0, count = 0;
    while (pos < log.size()) {
        std::size_t end = log.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = log.substr(pos, end - pos);
        ASSERT_EQ(line.rfind("thread ", 0), 0u) << line;
        ASSERT_EQ(line.substr(line.size() - 200), std::string(200, 'x'));
        seen.insert(line);
        pos = end + 2;
        ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(threads * lines));
    EXPECT_EQ(seen.size(), count);
}

TEST_F(InTempDir, LogRaisesWhenTheFileCannotBeWritten) {
    fs::create_directory(
        fs::path(std::u8string(u8"日志_") +
                 std::u8string(LOL_JSON::time_id().begin(), LOL_JSON::time_id().end())));
    EXPECT_THROW(LOL_JSON::Log("x"), std::exception);
}

TEST(TimeStamp, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, const char*> cases[] = {{2.5, "2"},    {3.5, "4"},
                                                    {2.4999, "2"}, {2.5001, "3"},
                                                    {0, "0"},      {1650000000.5, "1650000000"}};
    for (auto [secs, text] : cases) EXPECT_EQ(LOL_JSON::TimeStampFromWallClock(secs), text) << secs;
}

TEST(TimeStamp, CountsTheLocalWallClockAsIfItWereUtc) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    for (auto [zone, offset] :
         {std::pair{"UTC0", 0L}, std::pair{"CST-8", 8 * 3600L}, std::pair{"EST5", -5 * 3600L}}) {
        setenv("TZ", zone, 1);
        tzset();
        long now = static_cast<long>(std::time(nullptr));
        long stamp = std::stol(LOL_JSON::GetTimeStamp());
        EXPECT_NEAR(stamp, now + offset, 2) << zone;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ToPos, ExactKeysOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"mid", "中单"},     {"top", "上单"}, {"adc", "ADC"}, {"jungle", "打野"},
        {"support", "辅助"}, {"JUNGLE", ""},  {"", ""},       {"bottom", ""}};
    for (auto [key, name] : cases) EXPECT_EQ(LOL_JSON::ToPos(key), name) << key;
}

TEST(ReplaceHtmlTag, BreaksTagsEntitiesTitleAndLength) {
    const std::string html = "a<br>b<i>c</i>&nbsp;d";
    struct Case {
        const char* title;
        int length;
        std::string expected;
    } cases[] = {
        {"T", 0, "T\r\na\r\nbcd"},  {"T", 3, "a\r\n"},   {"T", 2, "a\r"},
        {"T", 6, "T\r\na\r\nbcd"},  {"T", 5, "a\r\nbc"}, {"", 0, "\r\na\r\nbcd"},
        {"T", -1, "T\r\na\r\nbcd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LOL_JSON::ReplaceHtmlTag(html, c.title, c.length), c.expected) << c.length;
    // Lengths count UTF-16 units; tags may span lines; "<>" and a lone "&" stay.
    EXPECT_EQ(LOL_JSON::ReplaceHtmlTag("强化<font\ncolor='x'>攻击</font>", "", 3), "强化攻");
    EXPECT_EQ(LOL_JSON::ReplaceHtmlTag("a<>b & c", "", 0), "\r\na<>b & c");
    EXPECT_EQ(LOL_JSON::ReplaceHtmlTag("<<b>x", "", 0), "\r\nx");
}

TEST_F(InTempDir, ToPathUsesTheRuneIconFolderWhenPresent) {
    const std::string url = "https://game.gtimg.cn/images/lol/act/img/rune/Electrocute.png";
    EXPECT_EQ(LOL_JSON::ToPath(url), url);
    fs::create_directory("RuneIcon");
    auto base = (dir_ / "RuneIcon").string();
    EXPECT_EQ(LOL_JSON::ToPath(url), base + "/Electrocute.png");
    EXPECT_EQ(LOL_JSON::ToPath("https://host/dir/"), base);
    EXPECT_EQ(LOL_JSON::ToPath("plain.png"), base + "/plain.png");
}
