// Rune pages and chat posts against the fake client through the relay.
#include <gtest/gtest.h>

#include <regex>

#include "LCUAPI.h"
#include "LOL_JSON.h"
#include "OpsHarness.h"
#include "core/LinkError.h"

namespace {

using testpeers::Response;
using testpeers::Scenario;

// Drives the rune page and chat calls of LCUAPI against a scripted fake client and checks both the
// returned text and the requests that arrived. The tests first put routes into a Scenario, then
// Connect to it, call LCUAPI and read the traffic back through Targets or Requests. Posting a page
// is a chain in which the answer to one request decides the next, so the request list is the main
// evidence there. The table-driven tests build a new Scenario and connect again for each case.
class Runes : public ops::ClientTest {};

// The '~' and '@' matter: the chat test expects the id in the request target exactly as written
// here, not percent-encoded.
constexpr const char* kRoomId = "c1~bffa2817482b0e34fcc3dc5f026396ef1c92a279@sec.pvp.net";

// Only id 1 is marked current, and name, order and lastModified follow from the id: Page(7, true)
// is "page 7" with lastModified 1649830000007.
nlohmann::json Page(int id, bool deletable) {
    return {{"autoModifiedSelections", nlohmann::json::array()},
            {"current", id == 1},
            {"id", id},
            {"isActive", false},
            {"isDeletable", deletable},
            {"isEditable", true},
            {"isValid", true},
            {"lastModified", 1649830000000LL + id},
            {"name", "page " + std::to_string(id)},
            {"order", id},
            {"primaryStyleId", 8000},
            {"selectedPerkIds", {8005, 9111, 9104, 8014, 8226, 8210, 5008, 5008, 5002}},
            {"subStyleId", 8200}};
}

// The id 5 is also the id of the deleted page in the first case below, but the second case expects
// page 7 to go, so the id to delete has to come from the client's answers and not from this page.
CurrentObject NewPage() {
    CurrentObject page;
    page.name = "Tolvane-黑暗之女";
    page.primaryStyleId = 8100;
    page.subStyleId = 8300;
    page.selectedPerkIds =
        std::vector<std::int32_t>{8112, 8143, 8138, 8135, 8345, 8347, 5008, 5008, 5003};
    page.current = true;
    page.id = 5;
    return page;
}

TEST_F(Runes, MakesRoomThenPostsThePage) {
    const struct {
        const char* what;
        nlohmann::json current;
        // With no value, no list route is added; a deletable current page is enough, and the
        // expected targets contain no list request.
        std::optional<nlohmann::json> pages;
        std::vector<std::string> targets;
    } cases[] = {
        {"current page deletable",
         Page(5, true),
         std::nullopt,
         {"GET /lol-perks/v1/currentpage", "DELETE /lol-perks/v1/pages/5",
          "POST /lol-perks/v1/pages"}},
        {"first deletable page of the list",
         Page(1, false),
         nlohmann::json{Page(2, false), Page(7, true), Page(9, true)},
         {"GET /lol-perks/v1/currentpage", "GET /lol-perks/v1/pages",
          "DELETE /lol-perks/v1/pages/7", "POST /lol-perks/v1/pages"}},
        {"nothing deletable",
         Page(1, false),
         nlohmann::json{Page(1, false), Page(2, false)},
         {"GET /lol-perks/v1/currentpage", "GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.route("GET", "/lol-perks/v1/currentpage", {Response::Json(c.current)});
        if (c.pages) s.route("GET", "/lol-perks/v1/pages", {Response::Json(*c.pages)});
        // Accepts every numeric id, so deleting the wrong page shows up as a difference in the
        // targets.
        s.routeRegex("DELETE", "/lol-perks/v1/pages/[0-9]+", {Response::Empty(204)});
        s.route("POST", "/lol-perks/v1/pages", {Response::Text(R"({"id":77,"name":"posted"})")});
        Connect(s);
        const CurrentObject page = NewPage();
        // The result is the answer to the POST, not the empty body of the DELETE before it.
        EXPECT_EQ(LCUAPI::LOL_Setcurrentpage(page), R"({"id":77,"name":"posted"})");
        EXPECT_EQ(Targets(), c.targets);
        const auto requests = Requests();
        ASSERT_FALSE(requests.empty());
        // Both sides use the same serializer, so this shows that the page is sent unaltered, not
        // that its JSON has a particular form.
        EXPECT_EQ(requests.back().body, LOL_JSON::ToJsonString(page));
    }
}

TEST_F(Runes, UnreadablePagesStopBeforeThePost) {
    const struct {
        const char* what;
        std::string current;
        std::string pages;
        // A count of 1 means the query stopped at the current page, 2 that it went on to the list.
        // The third case needs a readable, undeletable current page to get that far, and then
        // meets an object where a list belongs.
        std::size_t requests;
    } cases[] = {
        {"current page unreadable", "", "[]", 1},
        {"current page id is no integer", R"({"id":7.5,"isDeletable":true})", "[]", 1},
        {"page list unreadable", Page(1, false).dump(), R"({"errorCode":"RPC_ERROR"})", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.route("GET", "/lol-perks/v1/currentpage", {Response::Text(c.current)});
        s.route("GET", "/lol-perks/v1/pages", {Response::Text(c.pages)});
        Connect(s);
        EXPECT_THROW(LCUAPI::LOL_Setcurrentpage(NewPage()), LinkError);
        // Counted after the throw, so a DELETE or POST sent in spite of the unreadable answer
        // would raise the number.
        EXPECT_EQ(Requests().size(), c.requests);
    }
}

// Neither "current" nor "[pages]" is valid JSON, so getting them back shows that these calls do
// not parse. The delete likewise returns the body of a 400 answer instead of throwing.
TEST_F(Runes, PageAnswersPassUnchanged) {
    Scenario s;
    s.route("GET", "/lol-perks/v1/currentpage", {Response::Text("current")});
    s.route("GET", "/lol-perks/v1/pages", {Response::Text("[pages]")});
    s.route("DELETE", "/lol-perks/v1/pages/42",
            {Response::Text(R"({"errorCode":"RPC_ERROR"})").code(400)});
    Connect(s);
    EXPECT_EQ(LCUAPI::LOL_Getcurrentpage(), "current");
    EXPECT_EQ(LCUAPI::LOL_GetcurrentpageALL(), "[pages]");
    EXPECT_EQ(LCUAPI::LOL_Deletecurrentpage(42), R"({"errorCode":"RPC_ERROR"})");
}

TEST_F(Runes, ChatPostCarriesTheBodyInKeyOrder) {
    Scenario s;
    // The .* also matches an empty id, which the second post needs: without a room its target is
    // conversations//messages.
    s.routeRegex("POST", "/lol-chat/v1/conversations/.*/messages", {Response::Json({{"id", "x"}})});
    Connect(s);
    LCUAPI::LOL_SendMessage(std::string(kRoomId), std::string("123"), std::string("abc 你好"));
    LCUAPI::LOL_SendMessage(std::nullopt, std::string("123"), std::string("second"));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target,
              std::string("/lol-chat/v1/conversations/") + kRoomId + "/messages");
    EXPECT_EQ(requests[1].target, "/lol-chat/v1/conversations//messages");
    // The time comes from the clock, so only its shape is matched. The rest is literal, which
    // fixes the key order and shows the second argument sent as both fromId and fromSummonerId.
    const std::regex body(
        R"(\{"type":"chat","fromId":"123","fromSummonerId":"123","isHistorical":false,)"
        R"("timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ","body":"abc 你好"\})");
    EXPECT_TRUE(std::regex_match(requests[0].body, body)) << requests[0].body;
}

}  // namespace
