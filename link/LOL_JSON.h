// The link's utilities under one name: the run's log and its time stamps,
// the one typed JSON read and write, and the text helpers of the rune views.
#pragma once

#include "json/ToJson.h"
#include "log/Log.h"
#include "log/TimeStamp.h"
#include "text/RuneText.h"
