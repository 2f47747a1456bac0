/*
 * Holds the announcing member's ID, user name and password in memory; Load and Save move them to
 * and from a configuration section.
 */
#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/KeptNumbers.h"

#include <QString>

namespace kelvo {

// The member account under which the station is announced.
class TMemberInfo
{
public:
    int GetMemberID() const { return m_memberID; }
    // Marks "MemberID" changed in m_kept, the key Load and Save use; the name setters mark
    // nothing.
    void SetMemberID(int id)
    {
        m_memberID = id;
        m_kept.changed(QStringLiteral("MemberID"));
    }
    QString GetUsername() const { return m_username; }
    void SetUsername(const QString& v) { m_username = v; }
    QString GetPassword() const { return m_password; }
    void SetPassword(const QString& v) { m_password = v; }

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    int m_memberID = 0;
    QString m_username;
    QString m_password;
    KeptNumbers m_kept;
};

} // namespace kelvo
