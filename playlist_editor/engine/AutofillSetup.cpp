/*
 * Holds the autofill dialog's state without its widgets. The offered types start as the built-in
 * list and are replaced from Types.ini on each activation. The rotation is edited by index, kept
 * in AutofillTypes.ini, and loaded from or saved to files the operator chooses. request packs it
 * all for Autofill. The data folder is asked of the callback on every file access, so it may
 * change between calls.
 */
#include "playlist_editor/engine/AutofillSetup.h"

#include "platform/core/LineFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/FileNames.h"
#include "studio_common/LibraryTable.h"

#include <QFileInfo>

namespace kelvo {

QStringList AutofillSetup::builtInTypes()
{
    return {"Commercial", "Dynamic", "Jingle", "Music", "Promotion", "Report"};
}

AutofillSetup::AutofillSetup(dbase::Cursor& library, std::function<QString()> dataFolder)
    : m_library(library), m_dataFolder(std::move(dataFolder)), m_types(builtInTypes())
{
}

QString AutofillSetup::dataFile(const char* name) const
{
    return dbase::entryPathIgnoringCase(m_dataFolder(), QString::fromLatin1(name));
}

void AutofillSetup::FormActivate()
{
    // The current types are the fallback when Types.ini gives none, and the result is sorted.
    m_types = sortItemTypes(readItemTypes(dataFile(library::kTypesFileName), m_types));
    const QString rotation = dataFile(kRotationFile);
    if (QFileInfo::exists(rotation))
        m_rotation = linefile::read(rotation, library::kTypeListCap);
}

void AutofillSetup::setHours(int hours)
{
    // Out-of-range hours are pinned: 30 becomes 24, and -2 becomes 0.
    m_hours = std::clamp(hours, 0, 24);
}

QString AutofillSetup::moveToRotation(const QString& type)
{
    if (type.isEmpty())
        return {};
    m_library.setFilter(dbase::Filter::group(dbase::Filter::equals(QStringLiteral("TYPE"), type)));
    m_library.setFiltered(true);
    const auto count = m_library.recordCount();
    m_library.setFiltered(false);
    // Autofill needs at least two records of a type to draw from, so a type with fewer is refused;
    // the same type may join the rotation more than once.
    if (count < 2)
        return QStringLiteral("No titles of type ") + type + QStringLiteral(" available!");
    m_rotation << type;
    return {};
}

void AutofillSetup::remove(int index)
{
    // Invalid indexes are ignored.
    if (index >= 0 && index < m_rotation.size())
        m_rotation.removeAt(index);
}

int AutofillSetup::moveUp(int index)
{
    // The first entry or an invalid index stays where it is and is returned as given.
    if (index <= 0 || index >= m_rotation.size())
        return index;
    m_rotation.move(index, index - 1);
    return index - 1;
}

int AutofillSetup::moveDown(int index)
{
    // The last entry stays in place; for an empty rotation size minus one is -1, so every index is
    // returned unchanged.
    if (index < 0 || index >= m_rotation.size() - 1)
        return index;
    m_rotation.move(index, index + 1);
    return index + 1;
}

void AutofillSetup::loadRotation(const QString& path)
{
    m_rotation = linefile::read(path, library::kTypeListCap);
}

void AutofillSetup::saveRotation(const QString& path) const
{
    linefile::write(path, m_rotation);
}

void AutofillSetup::close() const
{
    linefile::write(dataFile(kRotationFile), m_rotation);
}

AutofillRequest AutofillSetup::request() const
{
    return {m_rotation, m_types, m_hours, m_separation};
}

} // namespace kelvo
