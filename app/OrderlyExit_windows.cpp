// Console control events (Ctrl+C, console closed, log-off, shut-down) into
// the UI loop. The handler runs on a thread of its own; for the last three
// Windows ends the process as soon as it returns, so it waits for the exit
// work first.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "OrderlyExit.h"

namespace {

QPointer<QCoreApplication> g_app;
HANDLE g_exitWorkDone = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (g_app)
                QMetaObject::invokeMethod(g_app.data(), &QCoreApplication::quit,
                                          Qt::QueuedConnection);
            if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && g_exitWorkDone)
                WaitForSingleObject(g_exitWorkDone, 5000);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

namespace OrderlyExit {

void QuitOnTerminationRequests(QCoreApplication& app) {
    g_app = &app;
    g_exitWorkDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void ExitWorkDone() {
    if (g_exitWorkDone) SetEvent(g_exitWorkDone);
}

}  // namespace OrderlyExit
