#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kelvo::test {

// A fresh encoder section of an empty settings document.
inline ConfigDocPtr emptySection()
{
    return std::make_shared<TConfigDoc_XML>(QString())->GetSection(QStringLiteral("Encoder0"));
}

// The stored text at "Sub/Section/Key", or a marker saying what is missing.
inline QString value(const ConfigDocPtr& section, const QString& path)
{
    ConfigDocPtr at = section;
    QStringList parts = path.split(QLatin1Char('/'));
    const QString key = parts.takeLast();
    for (const QString& part : parts) {
        if (!at->HasSection(part))
            return QStringLiteral("<no section %1>").arg(part);
        at = at->GetSection(part);
    }
    return at->ReadString(key, QStringLiteral("<missing>"));
}

} // namespace kelvo::test
