// Every operation on the game client, one static operation each.
#pragma once

#include "ops/LCUAPI_Discovery.h"
#include "ops/LCUAPI_GameFlow.h"
#include "ops/LCUAPI_Players.h"
#include "ops/LCUAPI_Runes.h"
#include "ops/LCUAPI_Teams.h"
