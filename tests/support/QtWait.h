#pragma once
// Waiting in tests that need the Qt event loop to keep running meanwhile.
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace testsupport {

// Runs the event loop in steps of `stepMs` until `done` holds; false when
// `timeoutMs` passed first.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int stepMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(stepMs);
    }
    return true;
}

}  // namespace testsupport
