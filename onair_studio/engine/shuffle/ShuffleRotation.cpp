/*
 * Edits the shuffle rotation in place for the options dialog. FormActivate replaces the six
 * built-in item types with the sorted types of the data folder's types file when that file exists.
 * add refuses an empty type, a rotation already at RotationMemory::kLists steps and a type with
 * fewer than two library titles. The moves return the entry's new index, or the index unchanged at
 * the edges or out of range. load refuses a file longer than kLists lines and then leaves the
 * rotation as it was.
 */
#include "onair_studio/engine/shuffle/ShuffleRotation.h"

#include "platform/core/LineFile.h"
#include "platform/dbase/FileNames.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/RotationMemory.h"

#include <QFileInfo>

namespace kelvo {
namespace {

QString tooLong(qsizetype steps)
{
    return QStringLiteral("A rotation holds at most %1 steps; this one would have %2.")
        .arg(RotationMemory::kLists)
        .arg(steps);
}

} // namespace

ShuffleRotation::ShuffleRotation(QStringList& rotation,
                                 std::function<int(const QString&)> titlesOfType)
    : m_rotation(rotation), m_titlesOfType(std::move(titlesOfType)),
      m_types({"Commercial", "Dynamic", "Jingle", "Music", "Promotion", "Report"})
{
}

void ShuffleRotation::FormActivate(const QString& dataFolder)
{
    const QString file =
        dbase::entryPathIgnoringCase(dataFolder, QString::fromLatin1(library::kTypesFileName));
    if (!QFileInfo::exists(file))
        return;
    m_types = sortItemTypes(readItemTypes(file, m_types));
}

QString ShuffleRotation::add(const QString& type)
{
    if (type.isEmpty())
        return {};
    // The message counts the step that was refused: a full rotation of kLists entries reports
    // kLists + 1.
    if (m_rotation.size() >= RotationMemory::kLists)
        return tooLong(m_rotation.size() + 1);
    // Types with fewer than two titles are refused, the same bound at which a shuffle pick would
    // fall back to the whole library.
    if (m_titlesOfType(type) < 2)
        return QStringLiteral("No titles of type ") + type + QStringLiteral(" available!");
    m_rotation << type;
    return {};
}

void ShuffleRotation::remove(int index)
{
    if (index >= 0 && index < m_rotation.size())
        m_rotation.removeAt(index);
}

int ShuffleRotation::moveUp(int index)
{
    // Index 0 cannot move up and is returned as is; moveDown does the same for the last index.
    if (index <= 0 || index >= m_rotation.size())
        return index;
    m_rotation.move(index, index - 1);
    return index - 1;
}

int ShuffleRotation::moveDown(int index)
{
    if (index < 0 || index >= m_rotation.size() - 1)
        return index;
    m_rotation.move(index, index + 1);
    return index + 1;
}

QString ShuffleRotation::load(const QString& path)
{
    const QStringList lines = linefile::read(path, library::kTypeListCap);
    if (lines.size() > RotationMemory::kLists)
        return tooLong(lines.size());
    m_rotation = lines;
    return {};
}

void ShuffleRotation::save(const QString& path) const
{
    linefile::write(path, m_rotation);
}

} // namespace kelvo
