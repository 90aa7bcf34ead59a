/*
 * Starts the fake client directly in livedata mode without a port argument, then checks that it
 * listens on 2999, answers without authorization and exits with 0 when terminated.
 */
#include <gtest/gtest.h>

#include "TestPeers.h"

using namespace testpeers;

TEST(FakeClientFixedPort, LivedataModeListensOn2999WithoutAPortArgument) {
    Scenario s;
    s.route("GET", "/liveclientdata/allgamedata", {Response::Text("{}")});
    // The program is started by hand here, so its routes.json must be on disk first.
    s.write();
    ChildProcess p;
    ASSERT_TRUE(p.start(FAKE_CLIENT_BIN, {"--scenario=" + s.dir().string(), "--mode=livedata"}));
    ASSERT_TRUE(WaitForPort(2999, 10000));
    HttpReply r = HttpsGet("https://127.0.0.1:2999/liveclientdata/allgamedata");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{}");
    EXPECT_EQ(p.terminate(), 0);
}
