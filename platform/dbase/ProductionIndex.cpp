/*
 * Locates, reads and rebuilds a table's .mdx production index. readIndexTags takes the tag
 * definitions from an existing file, and buildIndex turns those definitions and the table's row
 * bytes into a new index image with one key list per tag. A tag may only order by a single field
 * whose type fits its key type.
 */
#include "platform/dbase/ProductionIndex.h"

#include "platform/core/Error.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/mdx/MdxKeyList.h"
#include "platform/dbase/mdx/MdxReader.h"
#include "platform/dbase/mdx/MdxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelvo::dbase {
namespace {

bool fieldFitsKey(char fieldType, MdxKeyType keyType)
{
    switch (keyType) {
    case MdxKeyType::Character:
        return fieldType == 'C';
    case MdxKeyType::Numeric:
        return fieldType == 'N' || fieldType == 'F';
    case MdxKeyType::Date:
        return fieldType == 'D';
    }
    return false;
}

// A tag's expression is matched as a bare field name, trimmed and without regard to case; the
// first field with that name and a fitting type wins.
int tagField(const MdxTagDefinition& tag, const DbfHeader& header, const QString& tablePath)
{
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const FieldDef& f = header.fields[i];
        if (f.name.compare(tag.expression.trimmed(), Qt::CaseInsensitive) == 0 &&
            fieldFitsKey(f.type, tag.keyType))
            return int(i);
    }
    throw Error(QStringLiteral("The index tag %1 of %2 orders by \"%3\", which is not a field of "
                               "the table this program can index.")
                    .arg(tag.name, QFileInfo(tablePath).fileName(), tag.expression));
}

} // namespace

QString productionIndexPath(const QString& tablePath)
{
    const QFileInfo info(tablePath);
    const QString found = findEntryIgnoringCase(info.absolutePath(),
                                                info.completeBaseName() + QStringLiteral(".mdx"));
    // For example, /music/LyoDat.dbf with no index beside it gives /music/LYODAT.mdx.
    return found.isEmpty() ? info.absoluteDir().filePath(info.completeBaseName().toUpper() +
                                                         QStringLiteral(".mdx"))
                           : found;
}

IndexTags readIndexTags(const QString& indexPath)
{
    // Mapping the file reads only the header pages and the tag headers, not every key.
    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(indexPath, file.errorString()));
    const qint64 size = file.size();
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    // fromRawData does not copy the mapped bytes, which QFile unmaps when destroyed, so the
    // definitions are copied out before file goes out of scope. An empty file, or one that cannot
    // be mapped, is read into memory instead.
    const QByteArray bytes =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size))
               : file.readAll();
    const MdxReader reader(bytes, QFileInfo(indexPath).fileName());
    IndexTags tags;
    for (const MdxTagInfo& info : reader.tags())
        tags.push_back(info.definition);
    return tags;
}

QStringList indexedFieldNames(const IndexTags& tags)
{
    QStringList names;
    for (const MdxTagDefinition& tag : tags)
        names << tag.expression.trimmed();
    return names;
}

QByteArray buildIndex(const IndexTags& tags, const DbfHeader& header, const char* rows,
                      std::uint32_t count, const QString& tablePath, QDate date)
{
    MdxWriter writer(QFileInfo(tablePath).completeBaseName().toUpper(), date);
    const auto recordLength = std::size_t(header.recordLength);
    for (const MdxTagDefinition& tag : tags) {
        // Throws before the writer builds anything when a tag names no field it can index.
        const int field = tagField(tag, header, tablePath);
        const int offset = header.offsets[std::size_t(field)];
        const int length = header.fields[std::size_t(field)].length;
        MdxKeyList keys(tag);
        keys.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Rows lie end to end, recordLength bytes each, and record numbers start at 1.
            const char* record = rows + i * recordLength;
            if (*record != kDeletedFlag)
                keys.appendField(QByteArrayView(record + offset, length), i + 1);
        }
        writer.addTag(tag, std::move(keys));
    }
    return writer.build();
}

} // namespace kelvo::dbase
