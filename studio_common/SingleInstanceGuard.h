#pragma once

#include "platform/core/InstanceLock.h"

#include <QString>

namespace kelvo {

enum class StudioProgram
{
    Pomwall,
    Runorder,
    Shelfmark,
    Tessaly,
    Quillon,
    Wirrel
};

// Keeps a second copy of a studio program from starting. Taken in main()
// before QApplication exists, so a refused start shows nothing at all.
class SingleInstanceGuard
{
public:
    static QString lockName(StudioProgram program);

    explicit SingleInstanceGuard(StudioProgram program);

    // True when another copy holds the name: the caller exits with code 0.
    // A lock that fails for any other reason lets the program run unguarded.
    bool refused() const { return m_refused; }
    bool guarded() const { return m_lock.held(); }

private:
    InstanceLock m_lock;
    bool m_refused = false;
};

} // namespace kelvo
