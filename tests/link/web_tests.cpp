// The web road against the fake client's web mode: text decoding, headers,
// the loopback certificate rule, failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include "LOL_HTTP.h"
#include "TestPeers.h"

namespace {

// Each int is appended as one char, so values above 0x7F can be written plainly and zero bytes
// survive. A C string literal would end at the zero that follows 'a' in the UTF-16 rows.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

struct Decoding {
    const char* name;
    std::string body;         // bytes on the wire
    std::string contentType;  // "" = the peer's default (JSON, UTF-8)
    std::string text;         // what the road gives as text
};

// A row's name is also the last part of its route and its trace label, so names must differ and be
// usable in a URL. In the UTF-16 rows the same character is sent as 2D 4E or 4E 2D, which tells
// the two byte orders apart.
const Decoding kDecodings[] = {
    {"utf8_named", "\"小明\"", "application/json; charset=utf-8", "\"小明\""},
    {"utf8_default", "\"小明\"", "application/json", "\"小明\""},
    {"gbk_named", Bytes({0xD6, 0xD0, 0xCE, 0xC4}), "text/html; charset=GBK", "中文"},
    {"latin1_quoted", "caf" + Bytes({0xE9}), "text/plain; charset=\"ISO-8859-1\"", "café"},
    {"utf8_bom", Bytes({0xEF, 0xBB, 0xBF}) + "abc", "text/plain", "abc"},
    {"utf16le_bom", Bytes({0xFF, 0xFE, 'a', 0, 0x2D, 0x4E}), "text/plain", "a中"},
    {"utf16be_bom", Bytes({0xFE, 0xFF, 0, 'a', 0x4E, 0x2D}), "application/octet-stream", "a中"},
    {"utf16le_named", Bytes({'a', 0, 0x2D, 0x4E}), "text/plain; charset=utf-16le", "a中"},
    {"utf16_named_is_little_endian", Bytes({'a', 0, 0x2D, 0x4E}), "text/plain;charset=UTF-16",
     "a中"},
    {"bom_beats_named_charset", Bytes({0xEF, 0xBB, 0xBF, 0xE4, 0xB8, 0xAD}),
     "text/plain; charset=iso-8859-1", "中"},
    {"unknown_charset_reads_as_utf8", "é", "text/plain; charset=x-no-such-charset", "é"},
    {"malformed_utf8_replaced", "a" + Bytes({0xFF}) + "b", "text/plain",
     "a\xEF\xBF\xBD"
     "b"},
    {"gbk_cut_short", Bytes({'x', 0xD6}), "text/plain; charset=gbk", "x\xEF\xBF\xBD"},
    {"empty", "", "text/plain", ""},
};

class WebRoad : public testing::Test {
  protected:
    // One fake client serves the whole suite, so its request log grows from test to test. Tests
    // that read the log take its newest entry or compare sizes rather than expect an empty start.
    static void SetUpTestSuite() {
        scenario_ = new testpeers::Scenario();
        int i = 0;
        // The counter gives each row its own body file: row 0 is stored as body0 and served at
        // /decode/utf8_named.
        for (auto& d : kDecodings) {
            std::string file = "body" + std::to_string(i++);
            scenario_->file(file, d.body);
            scenario_->route("GET", std::string("/decode/") + d.name,
                             {testpeers::Response::File(file, d.contentType)});
        }
        // The "*" method lets one route answer the GET and the POST of the header test.
        scenario_->route("*", "/echo", {testpeers::Response::Text("{\"ok\":true}")});
        scenario_->route("GET", "/error",
                         {testpeers::Response::Text("{\"message\":\"boom\"}", 500)});
        scenario_->write();
        testpeers::FakeClientOptions options;
        options.mode = "web";
        web_ = new testpeers::FakeClient(*scenario_, options);
    }
    static void TearDownTestSuite() {
        // Reverse order of creation, so the client does not outlive the scenario it was built
        // from.
        delete web_;
        delete scenario_;
        web_ = nullptr;
        scenario_ = nullptr;
    }
    // Reads the port of the running client, so it works only between suite set-up and tear-down.
    // The host can be changed to reach the same server under another name.
    static std::string Url(const std::string& path, const std::string& host = "127.0.0.1") {
        return "https://" + host + ":" + std::to_string(web_->port()) + path;
    }

    static testpeers::Scenario* scenario_;
    static testpeers::FakeClient* web_;
};
testpeers::Scenario* WebRoad::scenario_ = nullptr;
testpeers::FakeClient* WebRoad::web_ = nullptr;

TEST_F(WebRoad, DecodesByByteOrderMarkThenCharsetThenUtf8) {
    for (auto& d : kDecodings) {
        SCOPED_TRACE(d.name);
        auto r = LOL_HTTP::HTTP_GET(Url(std::string("/decode/") + d.name));
        // The two checks differ on purpose: for utf8_bom the text is the three letters "abc",
        // while the bytes still hold all six that were sent.
        EXPECT_EQ(r.text, d.text);
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), d.body);  // bytes stay undecoded
    }
}

TEST_F(WebRoad, SendsJsonContentAndItsDefaultHeaders) {
    // The query is already percent-encoded and must arrive as written; encoding it again would
    // turn %E5 into %25E5.
    auto get = LOL_HTTP::HTTP_GET(Url("/echo?q=%E5%B0%8F"));
    EXPECT_EQ(get.text, "{\"ok\":true}");
    auto post = LOL_HTTP::Http_(Url("/echo"), "POST", "{\"名\":1}");
    EXPECT_EQ(post.text, "{\"ok\":true}");

    // The filter matches the path without its query. The certificate test also gets /echo, so the
    // last entry is the one sent just above.
    auto log = web_->requests("GET", "/echo");
    ASSERT_FALSE(log.empty());
    const auto& g = log.back();
    EXPECT_EQ(g.target, "/echo?q=%E5%B0%8F");
    EXPECT_EQ(g.header("Accept"), "application/json");
    EXPECT_EQ(g.header("Content-Type"), "application/json");
    EXPECT_EQ(g.header("Referer"), "https://www.op.gg/");
    // A GET without content still states a length of zero.
    EXPECT_EQ(g.header("Content-Length"), "0");
    EXPECT_FALSE(g.hasHeader("authorization"));

    auto posts = web_->requests("POST", "/echo");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().body, "{\"名\":1}");
    EXPECT_EQ(posts.back().header("Content-Type"), "application/json");
}

TEST_F(WebRoad, AnErrorStatusStillGivesItsBody) {
    // A 500 counts as an answer here, in contrast to a failed connection, which gives empty text.
    auto r = LOL_HTTP::HTTP_GET(Url("/error"));
    EXPECT_EQ(r.text, "{\"message\":\"boom\"}");
}

TEST_F(WebRoad, TheGamesOwnCertificateIsAcceptedOnLoopbackNames) {
    // The mixed-case spelling checks that the loopback name is compared without regard to case.
    for (const char* host : {"127.0.0.1", "localhost", "LocalHost"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(LOL_HTTP::HTTP_GET(Url("/echo", host)).text, "{\"ok\":true}");
    }
}

TEST_F(WebRoad, OtherHostNamesHaveTheirCertificateVerified) {
    // A name of this machine that is not a loopback name but resolves to
    // 127.0.0.1: the self-signed certificate must be refused there.
    char name[256] = {};
    // The buffer starts zeroed and its last byte is held back, so the name is terminated even if
    // it gets cut.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    addrinfo hints{};
    // IPv4 only, which is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    bool loopback = false;
    if (getaddrinfo(name, nullptr, &hints, &res) == 0) {
        for (auto* a = res; a; a = a->ai_next)
            loopback = loopback || reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr ==
                                       htonl(INADDR_LOOPBACK);
        freeaddrinfo(res);
    }
    if (!loopback || std::string(name) == "localhost")
        GTEST_SKIP() << "no host name that resolves to 127.0.0.1";

    // The refusal has to come during the handshake, before a request is sent, so the log must not
    // grow.
    auto before = web_->requests().size();
    auto r = LOL_HTTP::HTTP_GET(Url("/echo", name));
    EXPECT_EQ(r.text, "");
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(web_->requests().size(), before);
}

// Needs no fake client, hence a plain TEST outside the fixture.
TEST(WebRoadFailures, EveryFailureIsTheEmptyResult) {
    // Nothing listens on this port, so the first two addresses fail at connecting, once with TLS
    // and once without.
    int closed = testpeers::FreePort();
    const std::string urls[] = {
        "https://127.0.0.1:" + std::to_string(closed) + "/x",
        "http://127.0.0.1:" + std::to_string(closed) + "/x",
        "not a url",
        "",
        "file:///etc/hostname",
    };
    for (auto& url : urls) {
        auto r = LOL_HTTP::HTTP_GET(url);
        EXPECT_EQ(r.text, "") << url;
        EXPECT_TRUE(r.bytes.empty()) << url;
    }
}

}  // namespace
