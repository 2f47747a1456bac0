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
    return savedName + QString::number(screen.width()) + QLatin1Char('x') +
           QString::number(screen.height());
}

QPoint PositionsFile::load(const QString& savedName, const QRect& screen, QSize windowSize) const
{
    requireFolderOf(m_path);
    const IniFile ini(m_path);
    const QString prefix = keyPrefix(savedName, screen.size());
    const int centredLeft = screen.left() + (screen.width() - windowSize.width()) / 2;
    const int centredTop = screen.top() + (screen.height() - windowSize.height()) / 2;
    const int top = ini.readInteger(sectionName(), prefix + QStringLiteral("Top"), centredTop);
    const int left = ini.readInteger(sectionName(), prefix + QStringLiteral("Left"), centredLeft);
    return QPoint(left, top);
}

void PositionsFile::save(const QString& savedName, QSize screen, QPoint normalPosition) const
{
    requireFolderOf(m_path);
    IniFile ini(m_path);
    const QString prefix = keyPrefix(savedName, screen);
    ini.writeInteger(sectionName(), prefix + QStringLiteral("Left"), normalPosition.x());
    ini.writeInteger(sectionName(), prefix + QStringLiteral("Top"), normalPosition.y());
    ini.save();
}

} // namespace kelvo
