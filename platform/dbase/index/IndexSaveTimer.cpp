#include "platform/dbase/index/IndexSaveTimer.h"

#include "platform/dbase/Session.h"

namespace kelvo::dbase {

namespace {
// Often enough against the session's idle time; the clock decides when.
constexpr int kTickMs = 500;
} // namespace

IndexSaveTimer::IndexSaveTimer(Session& session)
{
    QObject::connect(&m_timer, &QTimer::timeout, [&session] {
        for (const QString& failure : session.saveIdleIndexes())
            qWarning("%s", qPrintable(failure));
    });
    m_timer.start(kTickMs);
}

} // namespace kelvo::dbase
