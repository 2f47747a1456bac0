/*
 * Reads the start mode from the command line, skipping the program name. The first recognised
 * switch decides the mode, and without one the program runs stand-alone.
 */
#include "broadcaster/shell/core/SendrixStartMode.h"

namespace kelvo {
namespace {

bool isSwitch(const QString& arg, const char* name)
{
    // For example, "-embedding" and "/Embedding" both match EMBEDDING, while "embedding" without a
    // prefix does not.
    return (arg.startsWith(QLatin1Char('/')) || arg.startsWith(QLatin1Char('-'))) &&
           arg.mid(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

SendrixStartMode sendrixStartMode(const QStringList& arguments)
{
    for (const QString& arg : arguments.mid(1)) {
        if (isSwitch(arg, "REGSERVER"))
            return SendrixStartMode::RegServer;
        if (isSwitch(arg, "UNREGSERVER"))
            return SendrixStartMode::UnregServer;
        if (isSwitch(arg, "AUTOMATION") || isSwitch(arg, "EMBEDDING"))
            return SendrixStartMode::Automation;
    }
    return SendrixStartMode::StandAlone;
}

} // namespace kelvo
