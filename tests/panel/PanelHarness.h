// What the panel tests share: waiting on the UI loop, the embedded rune
// table, champions, the run's log, and a test main that first moves the
// program into namespaces of its own.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "link/records/ReferenceTables.h"

namespace panel {

// Runs the UI loop until done() holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);
// Until no pool job runs, then one more turn of the loop for what they posted.
bool WaitForPoolIdle(int timeoutMs = 30000);
// Loads the embedded rune table into the model once.
void LoadRuneTable();
HeroInfo Champion(const std::string& id, const std::string& alias, const std::string& name);
// Lines of this run's log in the working directory.
std::vector<std::string> LogLines();
// Points the client channel at a fake client (whose scenario answers
// GET /tolvane-probe with "probe-ok") through the relay; true once a request
// makes the whole trip.
bool ConnectChannel(int port, const std::string& token);
int Main(int argc, char** argv);

}  // namespace panel
