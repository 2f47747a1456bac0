#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kelvo {

// The name=value pairs a studio sends to the broadcaster with each song,
// rendered as one text: "&name=value" per pair, values percent-encoded.
class SongInfoMini
{
public:
    // The value stored under the name (any case), empty when absent.
    QString value(const QString& name) const;
    // The name of the pair at that position; throws kelvo::Error outside the list.
    QString nameAt(int index) const;
    // An empty or null value removes the pair; an existing name keeps its
    // position and takes the spelling just written.
    void setValue(const QString& name, const QVariant& value);
    QString queryString() const;
    int count() const { return static_cast<int>(m_lines.size()); }

private:
    int indexOf(const QString& name) const;

    QStringList m_lines; // "name=value"
};

} // namespace kelvo
