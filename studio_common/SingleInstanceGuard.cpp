/*
 * Maps each studio program to its own lock name and takes that lock on construction. The guard is
 * marked refused only when another copy already holds the name.
 */
#include "studio_common/SingleInstanceGuard.h"

namespace kelvo {

QString SingleInstanceGuard::lockName(StudioProgram program)
{
    switch (program) {
    case StudioProgram::Pomwall:
        return QStringLiteral("KELVOPOMWALL");
    case StudioProgram::Runorder:
        return QStringLiteral("KELVORUNORDER");
    case StudioProgram::Shelfmark:
        return QStringLiteral("KELVOSHELFMARK");
    case StudioProgram::Tessaly:
        return QStringLiteral("KELVOTESSALY");
    case StudioProgram::Quillon:
        return QStringLiteral("KELVOQUILLON");
    case StudioProgram::Wirrel:
        return QStringLiteral("KELVOWIRREL");
    }
    return QString();
}

SingleInstanceGuard::SingleInstanceGuard(StudioProgram program)
{
    // Any result of tryAcquire other than HeldElsewhere leaves m_refused false, so the program
    // starts whether or not it got the lock.
    m_refused = m_lock.tryAcquire(lockName(program)) == InstanceLock::Result::HeldElsewhere;
}

} // namespace kelvo
