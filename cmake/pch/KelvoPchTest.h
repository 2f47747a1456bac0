// The test framework's headers, on top of the core ones.
#pragma once

#include "KelvoPchCore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
