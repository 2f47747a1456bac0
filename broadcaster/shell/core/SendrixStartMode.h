#pragma once

#include <QStringList>

namespace kelvo {

// How the program was started, from its automation switches ("/" or "-",
// any letter case).
enum class SendrixStartMode
{
    StandAlone,
    RegServer,
    UnregServer,
    Automation
};
SendrixStartMode sendrixStartMode(const QStringList& arguments);

} // namespace kelvo
