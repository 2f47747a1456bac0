/*
 * Each Hold adds a (device, inode) entry to its shared ExclusiveHolds under the mutex when it is
 * made, and erases exactly that entry when destroyed. The multimap lets several holds on one file
 * coexist, and heldBy reports one of them.
 */
#include "platform/dbase/ExclusiveHolds.h"

namespace kelvo::dbase {

ExclusiveHolds::Hold::Hold(std::shared_ptr<ExclusiveHolds> holds, dev_t device, ino_t inode,
                           QString what)
    : m_holds(std::move(holds))
{
    // A Hold made without an ExclusiveHolds records nothing.
    if (!m_holds)
        return;
    const std::lock_guard lock(m_holds->m_mutex);
    // The multimap iterator stays valid until this Hold's destructor erases it.
    m_entry = m_holds->m_holds.emplace(std::pair{device, inode}, std::move(what));
}

ExclusiveHolds::Hold::~Hold()
{
    if (!m_holds)
        return;
    const std::lock_guard lock(m_holds->m_mutex);
    m_holds->m_holds.erase(m_entry);
}

QString ExclusiveHolds::heldBy(dev_t device, ino_t inode) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_holds.find(std::pair{device, inode});
    return found == m_holds.end() ? QString() : found->second;
}

} // namespace kelvo::dbase
