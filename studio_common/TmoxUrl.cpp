/*
 * Looks the opener up on PATH, then starts it as a detached process with the address as its only
 * argument.
 */
#include "studio_common/TmoxUrl.h"

#include "platform/core/Error.h"

#include <QProcess>
#include <QStandardPaths>

namespace kelvo {

TmoxUrl::TmoxUrl(QString url, QString opener) : m_url(std::move(url)), m_opener(std::move(opener))
{
}

void TmoxUrl::Execute() const
{
    const QString program = QStandardPaths::findExecutable(m_opener);
    if (program.isEmpty())
        return;
    if (!QProcess::startDetached(program, {m_url}))
        throw Error(QStringLiteral("Couldn't launch default browser"));
}

} // namespace kelvo
