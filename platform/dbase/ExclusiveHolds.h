#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <utility>

namespace kelvo::dbase {

// The tables this program holds to itself, by file, and what holds each (an
// exclusive open, a pack, a reindex): an index save that finds a table held
// tells this program's own hold from another program's, which the lock
// itself does not say. Shared by a session's tables and the saves they start
// on other threads.
class ExclusiveHolds
{
public:
    // One hold, for as long as it lives.
    class Hold
    {
    public:
        Hold(std::shared_ptr<ExclusiveHolds> holds, dev_t device, ino_t inode, QString what);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::shared_ptr<ExclusiveHolds> m_holds;
        std::multimap<std::pair<dev_t, ino_t>, QString>::iterator m_entry;
    };

    // What of this program holds the file, or empty.
    QString heldBy(dev_t device, ino_t inode) const;

private:
    mutable std::mutex m_mutex;
    std::multimap<std::pair<dev_t, ino_t>, QString> m_holds;
};

} // namespace kelvo::dbase
