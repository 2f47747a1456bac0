/*
 * Writes one prefixed line to standard error and flushes it at once.
 */
#include "platform/core/StandardError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace kelvo {

void tellStandardError(const QString& text)
{
    // If no QCoreApplication exists yet, the prefix falls back to "kelvo".
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QStringLiteral("kelvo");
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(text));
    std::fflush(stderr);
}

} // namespace kelvo
