// The headers the tree's Qt core libraries share, parsed once.
#pragma once

#include <memory>
