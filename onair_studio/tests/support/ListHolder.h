#pragma once

#include <QProcess>
#include <QString>
#include <csignal>

namespace kelvo::test {

// Another program holds a list's append lock and has stopped: a writer
// stalled in the middle of an append, or a host cut off from its file server.
// It holds the lock until it is released (killed).
class ListHolder
{
public:
    explicit ListHolder(const QString& list)
    {
        m_process.start(QStringLiteral(KELVO_DBASE_APPENDER), {list, "Holder", "0", "stop"});
        m_locked = m_process.waitForReadyRead(30000) && m_process.readLine().trimmed() == "locked";
    }
    ~ListHolder() { release(); }
    ListHolder(const ListHolder&) = delete;
    ListHolder& operator=(const ListHolder&) = delete;

    bool locked() const { return m_locked; }
    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    bool m_locked = false;
};

} // namespace kelvo::test
