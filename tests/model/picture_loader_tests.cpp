// The picture service against the fake client's web mode: one request per
// address however many ask, the cache for the run, failures fetched again,
// and delivery on the receiver's own thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <memory>

#include "PictureLoader.h"
#include "TestPeers.h"
#include "support/QtWait.h"

namespace {

// Answers for receivers on the main thread come in through its event loop, so a plain sleep could
// not take the place of this wait. A false result means the time ran out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    return testsupport::WaitUntil(done, timeoutMs, 20);
}

// What one asker received.
struct Answer {
    // Kept apart from the picture because a failed fetch is delivered too: arrived is then true
    // and the picture null.
    bool arrived = false;
    QImage picture;
    QThread* thread = nullptr;
};

class PictureLoaderTest : public testing::Test {
  protected:
    // The server's log and the loader's cache both last longer than one test. That is why each
    // test that counts requests has an address of its own to count.
    static void SetUpTestSuite() {
        scenario_ = new testpeers::Scenario();
        // All three addresses serve this one image; they differ only in delay and in failure.
        scenario_->copy("icon.png", SCENARIOS_DIR "/assets/champion-icon.png");
        // Slow enough that every asker below asks while the fetch is out.
        scenario_->route("GET", "/shared.png",
                         {testpeers::Response::File("icon.png", "image/png").delay(500)});
        scenario_->route("GET", "/cached.png",
                         {testpeers::Response::File("icon.png", "image/png")});
        // First a failure, then the picture: the failure must not stick.
        scenario_->route("GET", "/flaky.png",
                         {testpeers::Response::Text("not a picture", 500),
                          testpeers::Response::File("icon.png", "image/png").times(100)});
        scenario_->write();
        testpeers::FakeClientOptions options;
        options.mode = "web";
        web_ = new testpeers::FakeClient(*scenario_, options);
    }
    static void TearDownTestSuite() {
        delete web_;
        delete scenario_;
    }

    // Built from the running client's base address, so it cannot be used before suite set-up.
    static QString Url(const char* path) {
        return QString::fromStdString(web_->baseUrl()) + QString::fromUtf8(path);
    }
    static size_t Requests(const char* path) { return web_->requests("GET", path).size(); }

    // The callback holds its own reference to the answer, so a late delivery still has somewhere
    // to write. Capturing local variables by reference would leave it dangling once a test had
    // returned.
    static void Ask(const QString& address, QObject* receiver,
                    const std::shared_ptr<Answer>& answer) {
        PictureLoader::Load(address, receiver, [answer](const QImage& picture) {
            answer->arrived = true;
            answer->picture = picture;
            answer->thread = QThread::currentThread();
        });
    }

    static testpeers::Scenario* scenario_;
    static testpeers::FakeClient* web_;
};

testpeers::Scenario* PictureLoaderTest::scenario_ = nullptr;
testpeers::FakeClient* PictureLoaderTest::web_ = nullptr;

TEST_F(PictureLoaderTest, ConcurrentAskersShareOneRequest) {
    // Three separate receivers, so the sharing has to go by address and not by who asks.
    QObject receivers[3];
    std::shared_ptr<Answer> answers[3];
    for (int i = 0; i < 3; ++i) {
        answers[i] = std::make_shared<Answer>();
        Ask(Url("/shared.png"), &receivers[i], answers[i]);
    }
    // Fatal on timeout, since the checks below would otherwise read answers that were not filled
    // in.
    ASSERT_TRUE(
        WaitFor([&] { return answers[0]->arrived && answers[1]->arrived && answers[2]->arrived; }));
    for (const auto& answer : answers) {
        EXPECT_FALSE(answer->picture.isNull());
        EXPECT_EQ(answer->picture.size(), answers[0]->picture.size());
        // The UI thread here: where the receivers live.
        EXPECT_EQ(answer->thread, QThread::currentThread());
    }
    // Three answers but a single request: the second and third askers joined the fetch already
    // under way.
    EXPECT_EQ(Requests("/shared.png"), 1u);
}

TEST_F(PictureLoaderTest, APictureIsFetchedOncePerRun) {
    QObject receiver;
    auto first = std::make_shared<Answer>();
    Ask(Url("/cached.png"), &receiver, first);
    ASSERT_TRUE(WaitFor([&] { return first->arrived; }));
    // Fatal, because a failure is not kept: the second ask would then fetch again and the count
    // below would mean nothing.
    ASSERT_FALSE(first->picture.isNull());

    auto second = std::make_shared<Answer>();
    Ask(Url("/cached.png"), &receiver, second);
    // Never from inside the call, even from the cache.
    EXPECT_FALSE(second->arrived);
    ASSERT_TRUE(WaitFor([&] { return second->arrived; }));
    // Image comparison goes by content and would also pass for a second download. It is the
    // request count that shows the cache was used.
    EXPECT_EQ(second->picture, first->picture);
    EXPECT_EQ(Requests("/cached.png"), 1u);
}

TEST_F(PictureLoaderTest, AFailureIsNotKeptAndTheNextAskFetchesAgain) {
    QObject receiver;
    auto failed = std::make_shared<Answer>();
    Ask(Url("/flaky.png"), &receiver, failed);
    ASSERT_TRUE(WaitFor([&] { return failed->arrived; }));
    // The server's 500 reaches the asker as a null picture, not as silence.
    EXPECT_TRUE(failed->picture.isNull());

    auto retried = std::make_shared<Answer>();
    Ask(Url("/flaky.png"), &receiver, retried);
    ASSERT_TRUE(WaitFor([&] { return retried->arrived; }));
    EXPECT_FALSE(retried->picture.isNull());
    // One request for the failure and one for the retry; a remembered failure would leave the
    // count at one.
    EXPECT_EQ(Requests("/flaky.png"), 2u);
}

TEST_F(PictureLoaderTest, DeliveryGoesToTheReceiversThreadAndSkipsOneThatIsGone) {
    QThread worker;
    // The default run() of a QThread is an event loop, and deliveries to onWorker need it running.
    worker.start();
    QObject onWorker;
    onWorker.moveToThread(&worker);
    auto there = std::make_shared<Answer>();
    Ask(Url("/cached.png"), &onWorker, there);

    auto gone = std::make_shared<Answer>();
    {
        // Destroyed at the end of this block, before the main event loop has had a chance to
        // deliver to it.
        QObject shortLived;
        Ask(Url("/shared.png"), &shortLived, gone);
    }
    ASSERT_TRUE(WaitFor([&] { return there->arrived; }));
    EXPECT_EQ(there->thread, &worker);
    // The other address is answered by now as well (shared or fetched again).
    QObject later;
    // Asks for the same address as the destroyed receiver. Once this answer is in, that picture
    // has been fetched, so an unset flag on gone means skipped and not merely late.
    auto after = std::make_shared<Answer>();
    Ask(Url("/shared.png"), &later, after);
    ASSERT_TRUE(WaitFor([&] { return after->arrived; }));
    // Gives a stray delivery time to show itself before the check.
    QTest::qWait(100);
    EXPECT_FALSE(gone->arrived);

    onWorker.moveToThread(QThread::currentThread());
    // Destroying a QThread that is still running aborts the program, so the loop is ended and then
    // joined.
    worker.quit();
    worker.wait();
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the tests run, as event delivery on this thread depends on it.
    // InitGoogleTest then takes its own flags out of argv.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
