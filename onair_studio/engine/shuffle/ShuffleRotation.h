#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {

// The shuffle options dialog without its widgets: the available item types
// and the rotation the shuffle picks read, edited in place so that every
// change is in force at once, also when the dialog is cancelled.
class ShuffleRotation
{
public:
    // titlesOfType: how many library items the type has.
    ShuffleRotation(QStringList& rotation, std::function<int(const QString&)> titlesOfType);

    // Each showing: the types of "Types.ini" in the data folder, sorted, when
    // the file exists; else the types held.
    void FormActivate(const QString& dataFolder);
    const QStringList& types() const { return m_types; }
    const QStringList& rotation() const { return m_rotation; }

    // "Move to Rotation": empty when the type joined the rotation, else the
    // message for the operator.
    QString add(const QString& type);
    void remove(int index);
    void removeAll() { m_rotation.clear(); }
    // The entry's new place.
    int moveUp(int index);
    int moveDown(int index);
    // A rotation file: one type per line. Empty when loaded, else why not.
    QString load(const QString& path);
    void save(const QString& path) const;

private:
    QStringList& m_rotation;
    std::function<int(const QString&)> m_titlesOfType;
    QStringList m_types;
};

} // namespace kelvo
