// Every request of Tolvane leaves through here: the client channel through
// the relay, the web road to absolute addresses, and the relay itself.
#pragma once

#include "LOL_JSON.h"
#include "http/Channel.h"
#include "http/Relay.h"
