/*
 * Implements the station record's change tracking and its persistence. Setters and Load raise the
 * changed flag. TakeChanged reads and clears the flag in one step, so a change made after the take
 * survives for the next announcement. The station number is read and written through the
 * kept-numbers helper, and the other fields are stored as plain settings.
 */
#include "broadcaster/streaming/relays/TStation.h"

namespace kelvo {

bool TStation::TakeChanged()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

void TStation::SetStationID(int id)
{
    // The text setters mark the station changed on every call, but an unchanged number here leaves
    // the flag alone.
    if (id != m_stationID)
        m_changed = true;
    m_stationID = id;
    // The kept-numbers helper is told on every call, even when the number is the same.
    m_kept.changed(QStringLiteral("StationID"));
}

void TStation::Load(IConfigDoc& section)
{
    m_stationID = m_kept.read(section, QStringLiteral("StationID"), m_stationID);
    m_shortname = section.ReadString(QStringLiteral("Shortname"), m_shortname);
    m_name = section.ReadString(QStringLiteral("Name"), m_name);
    m_description = section.ReadString(QStringLiteral("Description"), m_description);
    m_genre1 = section.ReadString(QStringLiteral("Genre1"), m_genre1);
    m_genre2 = section.ReadString(QStringLiteral("Genre2"), m_genre2);
    m_genre3 = section.ReadString(QStringLiteral("Genre3"), m_genre3);
    m_website = section.ReadString(QStringLiteral("Website"), m_website);
    m_email = section.ReadString(QStringLiteral("Email"), m_email);
    m_icq = section.ReadString(QStringLiteral("ICQ"), m_icq);
    m_aim = section.ReadString(QStringLiteral("AIM"), m_aim);
    m_touchZorvel = section.ReadBool(QStringLiteral("TouchZorvel"), m_touchZorvel);
    // The flag is raised even when the section held none of these keys.
    m_changed = true;
}

void TStation::Save(IConfigDoc& section)
{
    m_kept.write(section, QStringLiteral("StationID"), m_stationID);
    section.WriteString(QStringLiteral("Shortname"), m_shortname);
    section.WriteString(QStringLiteral("Name"), m_name);
    section.WriteString(QStringLiteral("Description"), m_description);
    section.WriteString(QStringLiteral("Genre1"), m_genre1);
    section.WriteString(QStringLiteral("Genre2"), m_genre2);
    section.WriteString(QStringLiteral("Genre3"), m_genre3);
    section.WriteString(QStringLiteral("Website"), m_website);
    section.WriteString(QStringLiteral("Email"), m_email);
    section.WriteString(QStringLiteral("ICQ"), m_icq);
    section.WriteString(QStringLiteral("AIM"), m_aim);
    section.WriteBool(QStringLiteral("TouchZorvel"), m_touchZorvel);
}

} // namespace kelvo
