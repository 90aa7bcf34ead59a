// Requests to end the program from outside the window (signals, console
// events) end the UI loop like closing the window does, so the exit work
// after it still runs.
#pragma once

class QCoreApplication;

namespace OrderlyExit {

// Installs the platform's handling; once, before the UI loop.
void QuitOnTerminationRequests(QCoreApplication& app);
// Called once the exit work after the UI loop is done.
void ExitWorkDone();

}  // namespace OrderlyExit
