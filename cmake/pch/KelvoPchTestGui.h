// Widget tests: the widget headers and the test framework's.
#pragma once

#include "KelvoPchTest.h"
#include "KelvoPchWidgets.h"
