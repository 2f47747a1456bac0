#pragma once

#include "platform/dbase/mdx/MdxKeyList.h"
#include "platform/dbase/mdx/MdxTag.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// Why dBASE cannot store the tag definition (its name, its expression or its
// key length), as a sentence naming the tag; empty when it can.
QString tagRefusal(const MdxTagDefinition& definition);

// Builds a complete production index from tag definitions and the keys of the live
// records: every tag's keys in order (ties by record number), leaves filled evenly,
// the file's page count and dates set as dBASE tools expect.
class MdxWriter
{
public:
    // dataFileName is the table's name without extension; date goes in the header.
    MdxWriter(QString dataFileName, QDate date);

    // Throws kelvo::Error for a definition dBASE cannot store or keys of another form.
    void addTag(const MdxTagDefinition& definition, MdxKeyList keys);

    // Records what the table looked like when the keys were taken from it.
    void setStamp(const MdxStamp& stamp) { m_stamp = stamp; }

    QByteArray build() const;
    // Writes beside the target and renames over it.
    void write(const QString& path) const;
    // Lays the file out from its first page to its last and hands it on in slices.
    void layOut(const std::function<void(const QByteArray& bytes)>& sink) const;

private:
    // The header pages: the file's header and the tag table naming each tag's header page.
    void writeFileHeader(char* header, quint32 pages, const std::vector<quint32>& tagPages) const;

    struct Tag
    {
        MdxTagDefinition definition;
        MdxKeyList keys;
    };

    QString m_dataFileName;
    QDate m_date;
    std::vector<Tag> m_tags;
    std::optional<MdxStamp> m_stamp;
};

} // namespace kelvo
