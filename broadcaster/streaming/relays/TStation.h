#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/KeptNumbers.h"

#include <QString>

namespace kelvo {

// The station as the directory service lists it. The changed flag says the
// details must go out with the next announcement. Main thread only.
class TStation
{
public:
    // Reads the changed flag and clears it.
    bool TakeChanged();
    bool IsChanged() const { return m_changed; }
    // An announcement carrying the details was not taken: send them again.
    void MarkChanged() { m_changed = true; }

    int GetStationID() const { return m_stationID; }
    // Marks the station changed only when the number differs.
    void SetStationID(int id);
    QString GetShortname() const { return m_shortname; }
    QString GetName() const { return m_name; }
    void SetName(const QString& v) { setText(m_name, v); }
    QString GetDescription() const { return m_description; }
    void SetDescription(const QString& v) { setText(m_description, v); }
    QString GetGenre1() const { return m_genre1; }
    void SetGenre1(const QString& v) { setText(m_genre1, v); }
    QString GetGenre2() const { return m_genre2; }
    void SetGenre2(const QString& v) { setText(m_genre2, v); }
    QString GetGenre3() const { return m_genre3; }
    void SetGenre3(const QString& v) { setText(m_genre3, v); }
    QString GetWebsite() const { return m_website; }
    void SetWebsite(const QString& v) { setText(m_website, v); }
    QString GetEmail() const { return m_email; }
    void SetEmail(const QString& v) { setText(m_email, v); }
    QString GetICQ() const { return m_icq; }
    void SetICQ(const QString& v) { setText(m_icq, v); }
    QString GetAIM() const { return m_aim; }
    void SetAIM(const QString& v) { setText(m_aim, v); }
    bool GetTouchZorvel() const { return m_touchZorvel; }
    void SetTouchZorvel(bool on) { m_touchZorvel = on; }

    // Marks the station changed, so the first announcement carries the details.
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    void setText(QString& field, const QString& value)
    {
        m_changed = true;
        field = value;
    }

    int m_stationID = 0;
    QString m_shortname;
    QString m_name;
    QString m_description;
    QString m_genre1;
    QString m_genre2;
    QString m_genre3;
    QString m_website;
    QString m_email;
    QString m_icq;
    QString m_aim;
    bool m_touchZorvel = true;
    bool m_changed = false;
    KeptNumbers m_kept;
};

} // namespace kelvo
