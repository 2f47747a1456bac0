#pragma once

#include "onair_studio/engine/OnAirEngine.h"
#include "testsupport/ScriptedDialogs.h"
#include "tools/demodata/DemoSuite.h"
