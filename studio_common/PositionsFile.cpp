/*
 * Reads and writes window positions in an ini file, with one Left and one Top key per saved name
 * and screen size. Both load and save first require the ini file's folder to exist, then open the
 * file through IniFile; save writes both keys before a single save().
 */
#include "studio_common/PositionsFile.h"

#include "platform/core/Error.h"
#include "platform/core/IniFile.h"
#include "platform/core/SuiteRoot.h"

#include <QFileInfo>

namespace kelvo {
namespace {

QString sectionName()
{
    return QString::fromLatin1(PositionsFile::kSection);
}

void requireFolderOf(const QString& path)
{
    // This checks the folder that would hold the file, not the file itself.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw Error(QStringLiteral("TSavedForm: folder for ini file does not exist"));
}

} // namespace

PositionsFile::PositionsFile(QString path) : m_path(std::move(path)) {}

PositionsFile::PositionsFile(const SuiteRoot& root)
    : m_path(root.file(QString::fromLatin1(kFileName)))
{
}

QString PositionsFile::keyPrefix(const QString& savedName, QSize screen)
{
    // A saved name "Main" on a 1920 by 1080 screen gives the prefix "Main1920x1080".
    return savedName + QString::number(screen.width()) + QLatin1Char('x') +
           QString::number(screen.height());
}

SavedPosition PositionsFile::load(const QString& savedName, const QRect& screen,
                                  QSize windowSize) const
{
    requireFolderOf(m_path);
    const IniFile ini(m_path);
    const QString prefix = keyPrefix(savedName, screen.size());
    const auto read = [&](const QString& key, qint64 centred) {
        bool ok = false;
        // A value that does not parse as an integer, such as an empty text, sets ok to false and
        // gives the centred value.
        const qint64 value = ini.readString(sectionName(), prefix + key).toLongLong(&ok);
        return ok ? value : centred;
    };
    // The arithmetic is done in 64 bits so a screen near the edge of the int range cannot
    // overflow. A 400 by 300 window on a 1024 by 768 screen at the origin centres at 312, 234.
    const qint64 centredLeft = screen.left() + (qint64(screen.width()) - windowSize.width()) / 2;
    const qint64 centredTop = screen.top() + (qint64(screen.height()) - windowSize.height()) / 2;
    return {read(QStringLiteral("Left"), centredLeft), read(QStringLiteral("Top"), centredTop)};
}

void PositionsFile::save(const QString& savedName, QSize screen, QPoint normalPosition) const
{
    requireFolderOf(m_path);
    IniFile ini(m_path);
    const QString prefix = keyPrefix(savedName, screen);
    ini.writeInteger(sectionName(), prefix + QStringLiteral("Left"), normalPosition.x());
    ini.writeInteger(sectionName(), prefix + QStringLiteral("Top"), normalPosition.y());
    // Both keys reach the disk together in one save.
    ini.save();
}

} // namespace kelvo
