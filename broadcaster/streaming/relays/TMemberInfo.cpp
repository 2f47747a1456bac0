/*
 * Loads and saves the member account. MemberID goes through m_kept under the same key SetMemberID
 * marks, while the user name and password are plain strings; each read falls back to the current
 * value.
 */
#include "broadcaster/streaming/relays/TMemberInfo.h"

namespace kelvo {

void TMemberInfo::Load(IConfigDoc& section)
{
    m_memberID = m_kept.read(section, QStringLiteral("MemberID"), m_memberID);
    m_username = section.ReadString(QStringLiteral("Username"), m_username);
    m_password = section.ReadString(QStringLiteral("Password"), m_password);
}

void TMemberInfo::Save(IConfigDoc& section)
{
    m_kept.write(section, QStringLiteral("MemberID"), m_memberID);
    section.WriteString(QStringLiteral("Username"), m_username);
    section.WriteString(QStringLiteral("Password"), m_password);
}

} // namespace kelvo
