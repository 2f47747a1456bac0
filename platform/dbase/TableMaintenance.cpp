// The production index of a table and the operations that need the table to
// themselves: reindex and pack.
#include "platform/dbase/Errors.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/index/IndexOrderLoad.h"
#include "platform/dbase/mdx/MdxReader.h"
#include "platform/dbase/mdx/MdxWriter.h"
#include "platform/dbase/mdx/ProductionIndexFlags.h"
#include "platform/dbase/search/SearchColumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvo::dbase {
namespace {

// A pack writes "<table>.kelvo-pack" and "<index>.kelvo-pack", then renames the
// table's file over the old one (the commit) and then the index's. While the
// table's temporary file exists nothing is committed; once it is gone, a
// leftover index file is the new table's index that still has to be moved in.
const QString kPackSuffix = QStringLiteral(".kelvo-pack");

[[noreturn]] void failOn(const QString& path)
{
    throw Error(QStringLiteral("Cannot write %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failOn(path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        failOn(path);
}

// Written from start to end and on disk before anything is renamed.
class DurableFile
{
public:
    DurableFile(const QString& path, mode_t mode)
        : m_path(path), m_fd(::open(QFile::encodeName(path).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode))
    {
        if (m_fd < 0)
            failOn(path);
        m_buffer.reserve(kBufferSize);
    }
    ~DurableFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    void append(const char* data, qsizetype length)
    {
        m_buffer.append(data, length);
        if (m_buffer.size() >= kBufferSize)
            flush();
    }
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // Replaces bytes written before, such as a header whose count is known last.
    void rewrite(off_t offset, const QByteArray& bytes)
    {
        flush();
        if (::pwrite(m_fd, bytes.constData(), std::size_t(bytes.size()), offset) != bytes.size())
            failOn(m_path);
    }
    void finish()
    {
        flush();
        if (::fsync(m_fd) != 0)
            failOn(m_path);
        ::close(std::exchange(m_fd, -1));
    }

private:
    static constexpr qsizetype kBufferSize = qsizetype(1) << 20;

    void flush()
    {
        const char* p = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, std::size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failOn(m_path);
            p += n;
            left -= n;
        }
        m_buffer.clear();
    }

    QString m_path;
    int m_fd;
    QByteArray m_buffer;
};

void writeDurably(const QString& path, const QByteArray& bytes, mode_t mode)
{
    DurableFile file(path, mode);
    file.append(bytes);
    file.finish();
}

void appendIndexKeys(std::vector<MdxKeyList>& keys, const std::vector<int>& fields,
                     const DbfHeader& header, const char* row, std::uint32_t recno)
{
    for (std::size_t t = 0; t < keys.size(); ++t) {
        const auto field = std::size_t(fields[t]);
        keys[t].appendField(
            QByteArrayView(row + header.offsets[field], header.fields[field].length), recno);
    }
}

void renameDurably(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        failOn(to);
    syncFolderOf(to);
}

void removeFile(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace

// Turns the table's shared hold on the usage byte into an exclusive one for
// one operation; it fails at once while any other open file description of
// the table (another program, or another Table of this one) holds it.
class Table::ExclusiveUse
{
public:
    // what: the operation, as index saves that meet it name it ("a pack of it").
    ExclusiveUse(Table& table, const QString& what) : m_table(table)
    {
        // Rows of a file another program replaced must not be written back over its successor.
        table.requireInPlace();
        if (!tryLockRange(table.m_file.fd(), LockKind::Exclusive, kUsageLockOffset, 1))
            throw TableInUse(QStringLiteral("Table in use: %1 is open in another program. Close "
                                            "it there and try again.")
                                 .arg(table.fileName()));
        m_hold.emplace(table.m_holds, table.m_device, table.m_inode, what);
    }
    ~ExclusiveUse()
    {
        if (m_table.m_mode == OpenMode::Shared)
            tryLockRange(m_table.m_file.fd(), LockKind::Shared, kUsageLockOffset, 1);
    }
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

private:
    Table& m_table;
    std::optional<ExclusiveHolds::Hold> m_hold;
};

void Table::recoverInterruptedPack()
{
    // Runs under this open's shared hold, so no pack is under way.
    const QString tableTemp = m_path + kPackSuffix;
    const QString indexTemp = m_indexPath + kPackSuffix;
    if (QFileInfo::exists(tableTemp)) {
        removeFile(tableTemp);
        removeFile(indexTemp);
    } else if (QFileInfo::exists(indexTemp)) {
        ::rename(QFile::encodeName(indexTemp).constData(),
                 QFile::encodeName(m_indexPath).constData());
    }
}

QString Table::indexDamageText() const
{
    return QStringLiteral(
               "The index %1 of the table %2 is damaged or missing; Reindex rebuilds it.")
        .arg(QFileInfo(m_indexPath).fileName(), fileName());
}

void Table::loadIndex()
{
    m_indexLoad.reset();
    m_pendingFirst.clear();
    m_movedWhileLoading.clear();
    m_indexTags.clear();
    m_indexedFields.clear();
    m_indexDamage.clear();
    if (productionIndexFlag() == 0)
        return;
    if (!QFileInfo::exists(m_indexPath)) {
        m_indexDamage = indexDamageText();
        return;
    }
    std::optional<PosixFile> file;
    std::optional<IndexSlices> slices;
    std::optional<MdxReader> reader;
    try {
        file.emplace(m_indexPath, false);
        slices.emplace(*file);
        reader.emplace([&](qint64 offset, qint64 length) { return slices->read(offset, length); },
                       QFileInfo(m_indexPath).fileName());
    } catch (const Error&) {
        // A damaged index leaves the table usable in the orders of its fields.
        m_indexDamage = indexDamageText();
        return;
    }
    for (const MdxTagInfo& info : reader->tags()) {
        m_indexTags.push_back(info.definition);
        const int field = fieldIndex(info.definition.expression.trimmed());
        if (field >= 0)
            m_indexedFields.push_back(field);
    }
    const bool current = startIndexLoad(*reader);
    if (!current && m_writable)
        m_indexDirty = true;
}

bool Table::startIndexLoad(const MdxReader& reader)
{
    const std::optional<MdxStamp>& stamp = reader.header().stamp;
    if (!stamp || stamp->changeCount != readChangeCount(m_header.bytes) ||
        stamp->recordCount > recordCount())
        return false;
    std::vector<IndexOrderLoad::Tag> tags;
    for (int t = 0; t < int(reader.tags().size()); ++t) {
        const MdxTagDefinition& tag = reader.tags()[std::size_t(t)].definition;
        const int field = fieldIndex(tag.expression.trimmed());
        if (field < 0 || m_header.fields[std::size_t(field)].type != 'C' ||
            tag.keyType != MdxKeyType::Character || tag.descending || tag.unique ||
            tag.keyLength != m_header.fields[std::size_t(field)].length)
            continue;
        tags.push_back({field, t});
        // Until the order is read, its first row comes from the index's first
        // leaf: when the index holds every row, a live one.
        try {
            const std::optional<quint32> first = reader.firstRecordNumber(t);
            if (first && stamp->recordCount == recordCount() && stamp->liveRows > 0 &&
                *first >= 1 && *first <= recordCount() && !isDeleted(*first))
                m_pendingFirst[field] = *first;
        } catch (const Error&) {
            // The walk of the whole tree tells.
        }
    }
    if (!tags.empty())
        m_indexLoad = std::make_unique<IndexOrderLoad>(m_indexPath, *stamp, std::move(tags));
    return stamp->recordCount == recordCount();
}

void Table::takeIndexLoad()
{
    if (!m_indexLoad)
        return;
    IndexOrderLoad::Result result = m_indexLoad->wait();
    const MdxStamp stamp = m_indexLoad->stamp();
    m_indexLoad.reset();
    m_pendingFirst.clear();
    const std::vector<std::uint32_t> moved = std::exchange(m_movedWhileLoading, {});
    if (result.damaged)
        // A damaged tree: the orders are sorted here and the close writes a sound index.
        m_indexDamage = indexDamageText();
    if (!result.sound) {
        if (m_writable)
            m_indexDirty = true;
        return;
    }
    for (auto& [field, rows] : result.orders) {
        KeyOrder& order =
            m_orders
                .try_emplace(field, fieldOffset(field), m_header.fields[std::size_t(field)].length)
                .first->second;
        order.assign(std::move(rows), stamp.recordCount);
        order.reread(m_store, moved);
    }
}

void Table::noteMovedWhileLoading(const std::vector<std::uint32_t>& recnos)
{
    if (!m_indexLoad)
        return;
    m_movedWhileLoading.insert(m_movedWhileLoading.end(), recnos.begin(), recnos.end());
    m_pendingFirst.clear();
}

std::optional<std::uint32_t> Table::pendingOrderFirst(int field) const
{
    const auto it = m_pendingFirst.find(field);
    return m_indexLoad && it != m_pendingFirst.end() ? std::optional(it->second) : std::nullopt;
}

std::optional<double> Table::indexLoadProgress() const
{
    if (!m_indexLoad || m_indexLoad->finished())
        return std::nullopt;
    return m_indexLoad->fraction();
}

std::optional<std::uint32_t> Table::pendingOrderSize(int field) const
{
    return pendingOrderFirst(field) ? std::optional(m_indexLoad->stamp().liveRows) : std::nullopt;
}

void Table::applyIndexFlags(QByteArray& header, bool tagsDropped) const
{
    // A table left with no tag it can build says it has no index, so that no
    // open warns of one again.
    if (!m_indexTags.empty() || tagsDropped)
        applyProductionIndexFlags(header, !m_indexTags.empty(), indexedFieldNames(m_indexTags));
}

std::vector<MdxKeyList> Table::indexKeys(std::uint32_t& live) const
{
    return collectIndexKeys(m_store, recordCount(), m_header, m_indexTags, m_path, live);
}

void Table::writeIndexOfRows()
{
    std::uint32_t live = 0;
    std::vector<MdxKeyList> keys = indexKeys(live);
    const MdxStamp stamp{m_changeCounter, recordCount(), live};
    writeIndex(m_indexPath, m_indexTags, std::move(keys), m_path, today(), stamp);
    m_indexDirty = false;
    m_lastKeyChangeMs.reset();
}

// An index that cannot be read names no tags; the header's field flags still
// say which fields had one, so a rebuild gives each of them its tag again.
void Table::recoverIndexTags()
{
    if (!m_indexTags.empty() || productionIndexFlag() == 0)
        return;
    constexpr int kFieldFlagOffset = 31;
    for (int f = 0; f < int(m_header.fields.size()); ++f) {
        const qsizetype at = 32 + 32 * qsizetype(f) + kFieldFlagOffset;
        const FieldDef& field = m_header.fields[std::size_t(f)];
        if (at < m_header.bytes.size() && m_header.bytes.at(at) != 0 && field.type == 'C') {
            m_indexTags.push_back({field.name.left(10), field.name, MdxKeyType::Character,
                                   field.length, false, false});
            m_indexedFields.push_back(f);
        }
    }
}

QString Table::dropRefusedTags()
{
    IndexTags kept;
    QStringList names;
    QStringList reasons;
    for (const MdxTagDefinition& tag : m_indexTags) {
        QString reason = tagRefusal(tag);
        try {
            if (reason.isEmpty())
                tagFields({tag}, m_header, m_path);
        } catch (const Error& error) {
            reason = error.text();
        }
        if (reason.isEmpty()) {
            kept.push_back(tag);
        } else {
            names << tag.name;
            reasons << reason;
        }
    }
    if (names.isEmpty())
        return {};
    m_indexTags = std::move(kept);
    m_indexedFields.clear();
    for (const MdxTagDefinition& tag : m_indexTags)
        if (const int field = fieldIndex(tag.expression.trimmed()); field >= 0)
            m_indexedFields.push_back(field);
    return QStringLiteral("%1 was rebuilt without the %2 %3. %4")
        .arg(QFileInfo(m_indexPath).fileName(),
             names.size() == 1 ? QStringLiteral("tag") : QStringLiteral("tags"),
             names.join(QStringLiteral(", ")), reasons.join(QLatin1Char(' ')));
}

QString Table::reindex()
{
    requireWritable();
    // It writes the index itself; a save under way would hold the table.
    m_indexSave.reset();
    ExclusiveUse use(*this, QStringLiteral("a reindex of it"));
    takeIndexLoad();
    reload();
    recoverIndexTags();
    const QString dropped = dropRefusedTags();
    if (!m_indexTags.empty() || !dropped.isEmpty()) {
        // The index first: a failed write leaves the table file as it was.
        if (!m_indexTags.empty())
            writeIndexOfRows();
        QByteArray header = m_header.bytes;
        applyIndexFlags(header, !dropped.isEmpty());
        if (header != m_header.bytes) {
            m_file.write(0, header);
            m_header.bytes = header;
            rememberSignature();
        }
        m_indexDamage.clear();
    }
    // A reindex changes no row: a search file that describes the rows stays.
    rebuildSearchFile(true);
    return dropped;
}

void Table::rebuildSearchFile(bool onlyWhenUnsound)
{
    if (m_searchColumns) {
        if (!onlyWhenUnsound || !m_searchColumns->describesRows())
            m_searchColumns->buildNow();
        return;
    }
    // A program that keeps no search columns (a database tool) builds the
    // file for the fields it names, so that it matches the table again.
    const QByteArray target = QFile::encodeName(SearchColumns::pathFor(m_path));
    const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::optional<searchfile::Identity> identity =
        searchfile::readIdentity(searchfile::readHeaderPage(fd));
    ::close(fd);
    if (!identity)
        return;
    SearchColumnFields fields;
    for (const searchfile::Column& column : identity->columns)
        (column.kind == searchfile::ColumnKind::Text ? fields.text : fields.equality)
            << QString::fromLatin1(column.name);
    SearchColumns columns(*this, fields);
    if (!onlyWhenUnsound || !columns.describesRows())
        columns.buildNow();
}

std::uint32_t Table::writePackedRows(const QString& path, QByteArray& header,
                                     std::vector<MdxKeyList>& keys) const
{
    struct stat st
    {
    };
    ::fstat(m_file.fd(), &st);
    DurableFile out(path, st.st_mode & 07777);
    out.append(header);
    const std::vector<int> fields = tagFields(m_indexTags, m_header, m_path);
    keys = std::vector<MdxKeyList>(m_indexTags.begin(), m_indexTags.end());
    std::uint32_t live = 0;
    m_store.forEachCopied(1, recordCount(), [&](std::uint32_t, const char* row) {
        if (*row == kDeletedFlag)
            return;
        out.append(row, m_header.recordLength);
        appendIndexKeys(keys, fields, m_header, row, ++live);
    });
    out.append(QByteArray(1, kEndOfFile));
    stampRecordCount(header, live);
    out.rewrite(0, header);
    out.finish();
    return live;
}

QString Table::pack()
{
    requireWritable();
    m_indexSave.reset();
    ExclusiveUse use(*this, QStringLiteral("a pack of it"));
    takeIndexLoad();
    reload();
    recoverIndexTags();
    const QString dropped = dropRefusedTags();
    QByteArray header = m_header.bytes;
    applyIndexFlags(header, !dropped.isEmpty());
    stampDate(header, today());
    const QString tableTemp = m_path + kPackSuffix;
    const QString indexTemp = m_indexPath + kPackSuffix;
    PosixFile packed;
    try {
        std::vector<MdxKeyList> keys;
        const std::uint32_t live = writePackedRows(tableTemp, header, keys);
        if (!m_indexTags.empty())
            writeDurably(indexTemp,
                         buildIndex(m_indexTags, std::move(keys), m_path, today(),
                                    MdxStamp{readChangeCount(header), live, live}),
                         0644);
        packed = PosixFile(tableTemp, true);
        // Held before the rename, so no one can open the new file as unused.
        tryLockRange(packed.fd(), LockKind::Exclusive, kUsageLockOffset, 1);
        renameDurably(tableTemp, m_path);
    } catch (...) {
        removeFile(tableTemp);
        removeFile(indexTemp);
        throw;
    }

    m_file = std::move(packed);
    struct stat st
    {
    };
    ::fstat(m_file.fd(), &st);
    m_device = st.st_dev;
    m_inode = st.st_ino;
    if (m_exclusiveHold)
        m_exclusiveHold = std::make_unique<ExclusiveHolds::Hold>(
            m_holds, m_device, m_inode, QStringLiteral("an exclusive open of it"));
    // Another file: read from scratch.
    m_loaded = false;
    reload();
    m_indexDirty = false;
    m_lastKeyChangeMs.reset();
    if (!m_indexTags.empty()) {
        renameDurably(indexTemp, m_indexPath);
        loadIndex();
    }
    rebuildSearchFile(false);
    return dropped;
}

} // namespace kelvo::dbase
