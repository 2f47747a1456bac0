/*
 * Locates a table's production index file and turns its tag definitions into field positions and
 * names. It also assembles the index file from one key list per tag: buildIndex returns it as
 * bytes, writeIndexFile streams it into a temporary file, and writeIndex makes that file take the
 * place of the one on disk. The tag-to-field lookup throws an Error when a tag cannot be tied to
 * an indexable field.
 */
#include "platform/dbase/index/ProductionIndex.h"

#include "platform/core/Error.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/mdx/MdxWriter.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo::dbase {
namespace {

// Character keys take only 'C' fields, Numeric keys take 'N' or 'F' fields, and Date keys take 'D'
// fields. Any other key type fits nothing.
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

int tagField(const MdxTagDefinition& tag, const DbfHeader& header, const QString& tablePath)
{
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const FieldDef& f = header.fields[i];
        // The expression must be just a field name, compared without regard to case or surrounding
        // spaces. The first field that matches and fits wins.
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
    // Only a new index gets the capitalised name. An existing file keeps its spelling, so the file
    // is rewritten under the name it already has.
    return found.isEmpty() ? info.absoluteDir().filePath(info.completeBaseName().toUpper() +
                                                         QStringLiteral(".mdx"))
                           : found;
}

std::vector<int> tagFields(const IndexTags& tags, const DbfHeader& header, const QString& tablePath)
{
    std::vector<int> fields;
    // The result runs parallel to tags, and any tag that fails aborts the whole list.
    for (const MdxTagDefinition& tag : tags)
        fields.push_back(tagField(tag, header, tablePath));
    return fields;
}

QStringList indexedFieldNames(const IndexTags& tags)
{
    QStringList names;
    for (const MdxTagDefinition& tag : tags)
        names << tag.expression.trimmed();
    return names;
}

namespace {

MdxWriter indexWriter(const IndexTags& tags, std::vector<MdxKeyList> keys, const QString& tablePath,
                      QDate date, const MdxStamp& stamp)
{
    MdxWriter writer(QFileInfo(tablePath).completeBaseName().toUpper(), date);
    writer.setStamp(stamp);
    // keys[t] belongs to tags[t], so keys must hold at least one list per tag.
    for (std::size_t t = 0; t < tags.size(); ++t)
        writer.addTag(tags[t], std::move(keys[t]));
    return writer;
}

} // namespace

QByteArray buildIndex(const IndexTags& tags, std::vector<MdxKeyList> keys, const QString& tablePath,
                      QDate date, const MdxStamp& stamp)
{
    return indexWriter(tags, std::move(keys), tablePath, date, stamp).build();
}

void writeIndexFile(OwnedTempFile& file, const IndexTags& tags, std::vector<MdxKeyList> keys,
                    const QString& tablePath, QDate date, const MdxStamp& stamp)
{
    indexWriter(tags, std::move(keys), tablePath, date, stamp).layOut([&](const QByteArray& bytes) {
        file.write(bytes);
    });
    // Any failure raised by the writer or the file leaves the temporary file without being
    // committed.
    file.finish();
}

void writeIndex(const QString& indexPath, const IndexTags& tags, std::vector<MdxKeyList> keys,
                const QString& tablePath, QDate date, const MdxStamp& stamp)
{
    OwnedTempFile file(indexPath, 0644);
    writeIndexFile(file, tags, std::move(keys), tablePath, date, stamp);
    // The folder is synced only after the commit, once the new name is in place.
    file.commit();
    file.syncFolder();
}

} // namespace kelvo::dbase
