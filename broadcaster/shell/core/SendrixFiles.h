#pragma once

#include <QString>

namespace kelvo {

// Sendrix keeps its files in the suite root (the install folder is
// read-only), never in the working folder.
struct SendrixFiles
{
    QString config;
    QString guiIni;
    QString log;

    static SendrixFiles inFolder(const QString& folder);
};

} // namespace kelvo
