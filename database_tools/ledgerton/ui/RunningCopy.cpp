/*
 * Lets only one copy serve: the constructor takes the named lock or, finding it held, marks itself
 * as the other copy and writes one activate line to the holder's socket; the holder listens and
 * emits activationRequested for every connection, whatever the peer sends.
 */
#include "database_tools/ledgerton/ui/RunningCopy.h"

#include "platform/core/SuiteRoot.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace kelvo::ledgerton {
namespace {

const QString kName = QStringLiteral("KELVOLEDGERTON");

QString socketPath()
{
    return runtimeFolder() + QLatin1Char('/') + kName + QStringLiteral(".socket");
}

} // namespace

RunningCopy::RunningCopy()
{
    if (m_lock.tryAcquire(kName) == InstanceLock::Result::HeldElsewhere) {
        m_other = true;
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        // Each wait is capped at two seconds; if the first copy never answers, nothing is sent,
        // but m_other stays true all the same.
        if (socket.waitForConnected(2000)) {
            socket.write("activate\n");
            socket.waitForBytesWritten(2000);
        }
        return;
    }
    // A socket left by a copy that crashed is ours to replace: we hold the lock.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    if (!m_server->listen(socketPath()))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            emit activationRequested();
        }
    });
}

RunningCopy::~RunningCopy() = default;

} // namespace kelvo::ledgerton
