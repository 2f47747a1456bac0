#pragma once

#include "playlist_editor/engine/Autofill.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {

namespace dbase {
class Cursor;
}

// The autofill dialog without its widgets: the available types, the
// rotation (kept in "AutofillTypes.ini" of the data folder, saved and loaded
// as "*.rot" files), the hours and the artist separation.
class AutofillSetup
{
public:
    static constexpr char kRotationFile[] = "AutofillTypes.ini";
    // The types offered when the data folder has no Types.ini.
    static QStringList builtInTypes();

    AutofillSetup(dbase::Cursor& library, std::function<QString()> dataFolder);

    // Each showing: the types from Types.ini and the rotation from
    // AutofillTypes.ini, where they exist.
    void FormActivate();

    const QStringList& types() const { return m_types; }
    const QStringList& rotation() const { return m_rotation; }
    void setRotation(const QStringList& rotation) { m_rotation = rotation; }
    int hours() const { return m_hours; }
    void setHours(int hours);
    bool artistSeparation() const { return m_separation; }
    void setArtistSeparation(bool on) { m_separation = on; }

    // "Move to Rotation": empty when the type joined the rotation, else the
    // message for the operator.
    QString moveToRotation(const QString& type);
    void remove(int index);
    void removeAll() { m_rotation.clear(); }
    // The entry's new place.
    int moveUp(int index);
    int moveDown(int index);
    void loadRotation(const QString& path);
    void saveRotation(const QString& path) const;
    // "Autofill" and "Cancel" both keep the rotation in AutofillTypes.ini.
    void close() const;

    AutofillRequest request() const;

private:
    QString dataFile(const char* name) const;

    dbase::Cursor& m_library;
    std::function<QString()> m_dataFolder;
    QStringList m_types;
    QStringList m_rotation;
    int m_hours = 1;
    bool m_separation = true;
};

} // namespace kelvo
