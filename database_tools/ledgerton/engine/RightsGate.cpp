/*
 * Decides whether the program may start. It reads the rights store as a minimal INI file, keeps
 * only the keys of one section, and checks one character of the rights text. A store that cannot
 * be read or parsed denies the start, while an absent file allows it.
 */
#include "database_tools/ledgerton/engine/RightsGate.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <optional>

namespace kelvo {
namespace {

using Values = QMap<QString, QString>; // keys in lower case

// The values of the rights section; nothing when the file does not parse as
// an INI file. Another section's keys are never taken.
std::optional<Values> readSection(const QByteArray& bytes)
{
    Values values;
    bool inSection = false;
    // Trimming each line also removes a trailing '\r', so CRLF files parse.
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // A malformed header makes the whole file unparsable.
            if (!line.endsWith(']'))
                return std::nullopt;
            // The section name is compared case-insensitively. Any later header ends the section.
            inSection = QString::fromLatin1(line.mid(1, line.size() - 2))
                            .compare(QLatin1String(RightsGate::kSection), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // A line with no '=', or one that starts with '=', fails the whole file, even outside the
        // section.
        if (equals <= 0)
            return std::nullopt;
        // Keys are lowercased, and a repeated key keeps its last value.
        if (inSection)
            values.insert(QString::fromLatin1(line.left(equals).trimmed()).toLower(),
                          QString::fromLatin1(line.mid(equals + 1).trimmed()));
    }
    return values;
}

bool administrationInUse(const Values& values)
{
    // Looks for reg1, reg4 and so on up to reg58: 20 names in steps of 3.
    for (int n = 1; n <= 58; n += 3)
        if (values.contains(QStringLiteral("reg%1").arg(n)))
            return true;
    return false;
}

} // namespace

RightsGate::RightsGate(QString storePath) : m_storePath(std::move(storePath)) {}

QByteArray RightsGate::unscramble(const QByteArray& stored, unsigned char key)
{
    QByteArray text(stored.size(), '\0');
    for (qsizetype i = 0; i < stored.size(); ++i)
        text[i] = char((~static_cast<unsigned char>(stored.at(i)) & 0xFF) ^ key);
    return text;
}

bool RightsGate::mayStart() const
{
    if (!QFileInfo::exists(m_storePath))
        return true;
    QFile file(m_storePath);
    if (!QFileInfo(m_storePath).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return false;
    const std::optional<Values> values = readSection(bytes);
    if (!values)
        return false;
    // With no C2 and no marker, every right is granted.
    QByteArray rights = "1111111111111111";
    if (values->contains(QStringLiteral("c2"))) {
        const QByteArray hex = values->value(QStringLiteral("c2")).toLatin1();
        const QByteArray stored = QByteArray::fromHex(hex);
        // The round trip rejects an odd length and characters that fromHex would silently skip.
        if (hex.size() % 2 != 0 || stored.toHex().compare(hex, Qt::CaseInsensitive) != 0)
            return false;
        rights = unscramble(stored, kScrambleKey);
    } else if (administrationInUse(*values)) {
        // Markers without a C2 deny every right.
        rights = "0000000000000000";
    }
    return rights.size() >= 2 && rights.at(1) != '0';
}

} // namespace kelvo
