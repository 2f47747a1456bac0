#include "broadcaster/streaming/relays/TMemberInfo.h"

#include <algorithm>
#include <cstdint>

namespace kelvo {

void TMemberInfo::Load(IConfigDoc& section)
{
    m_memberID = static_cast<int>(std::clamp<std::int64_t>(
        section.ReadInteger(QStringLiteral("MemberID"), m_memberID), INT32_MIN, INT32_MAX));
    m_username = section.ReadString(QStringLiteral("Username"), m_username);
    m_password = section.ReadString(QStringLiteral("Password"), m_password);
}

void TMemberInfo::Save(IConfigDoc& section)
{
    section.WriteInteger(QStringLiteral("MemberID"), m_memberID);
    section.WriteString(QStringLiteral("Username"), m_username);
    section.WriteString(QStringLiteral("Password"), m_password);
}

} // namespace kelvo
