#pragma once

#include "platform/core/InstanceLock.h"

#include <QObject>

class QLocalServer;

namespace kelvo {

namespace ledgerton {

// One Ledgerton at a time: the first copy holds a lock and listens on a
// local socket beside it; a later copy finds the lock held, asks the first
// through the socket to come to the front, and ends.
class RunningCopy final : public QObject
{
    Q_OBJECT
public:
    RunningCopy();
    ~RunningCopy() override;

    // True when another copy runs (it was asked to come to the front).
    bool otherCopyRuns() const { return m_other; }

signals:
    void activationRequested();

private:
    InstanceLock m_lock;
    QLocalServer* m_server = nullptr;
    bool m_other = false;
};

} // namespace ledgerton

} // namespace kelvo
