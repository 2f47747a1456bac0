/*
 * Lets a Paradox table be edited through a dBASE copy. load reads the table into a fresh copy in a
 * numbered folder inside a temporary working folder. For each row it keeps the values read
 * (m_original) and the text the copy then shows (m_placed). store and pack write the copy back
 * through ParadoxWriter: a field whose text still matches m_placed goes back as it was read, and
 * only changed fields are parsed again. A file signature taken at load refuses a write-back after
 * another program has changed the file, and any failed write-back reloads the copy from the file.
 */
#include "database_tools/ledgerton/engine/ParadoxWorkingCopy.h"

#include "database_tools/ledgerton/engine/ParadoxRows.h"
#include "platform/core/Error.h"
#include "platform/dbase/CodePage.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/paradox/ParadoxWriter.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

namespace kelvo {
namespace {

// The code page whose bytes the writer keeps as they were read.
constexpr int kKeptCodePage = 1252;
// The rows a notice names one by one; beyond them it counts.
constexpr std::size_t kNamedRows = 20;

} // namespace

ParadoxWorkingCopy::ParadoxWorkingCopy(dbase::Session& session, const QString& path,
                                       Progress progress)
    : m_session(session), m_path(path), m_progress(std::move(progress)),
      m_folder(QDir::temp().filePath(QStringLiteral("ledgerton-XXXXXX")))
{
    // The working folder is named from the pattern under the system temp directory. If it cannot
    // be made, nothing is loaded and the error names the table's file.
    if (!m_folder.isValid())
        throw Error(QStringLiteral("No working folder for %1: %2")
                        .arg(QFileInfo(path).fileName(), m_folder.errorString()));
    load();
}

ParadoxWorkingCopy::~ParadoxWorkingCopy() = default;

ParadoxWorkingCopy::Signature ParadoxWorkingCopy::signatureNow() const
{
    struct stat info
    {
    };
    // When stat fails the result is a default Signature, so comparing it with the one from load
    // shows the file as changed unless stat failed then too.
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return {};
    // The modification time is kept in nanoseconds, so 5 s and 7 ns give 5000000007. The inode
    // makes a file replaced by another of the same size and time differ.
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            quint64(info.st_ino)};
}

void ParadoxWorkingCopy::load()
{
    // Taken before reading, so a change made during or after the read makes signatureNow differ
    // later and the write-back is refused.
    m_signature = signatureNow();
    const paradox::ParadoxTable table(m_path);
    m_fields = table.fields();

    dbase::FieldDefs defs;
    for (const paradox::Field& field : m_fields)
        defs.push_back(paradoxrows::dbaseField(field));
    // A new copy beside the old one, which the window's cursor may still hold.
    const QString previous = m_workingPath;
    // Each load makes a new numbered subfolder, 1, 2 and so on, so the new copy never shares a
    // path with the one that may still be open.
    const QDir generation(QDir(m_folder.path()).filePath(QString::number(++m_generation)));
    QDir().mkpath(generation.path());
    m_workingPath =
        generation.filePath(QFileInfo(m_path).completeBaseName() + QStringLiteral(".dbf"));
    // In the table's own code page: every character read from it fits the
    // copy. Paradox memos hold any byte, so the copy's memo blocks carry
    // their length (dBASE IV) instead of ending at a 0x1A.
    m_session.createTable(m_workingPath, defs, {}, dbase::CodePage::forNumber(table.codePage()),
                          dbase::MemoBlocks::Dbase4);
    // copyRows fills m_uneditable and m_codePageName, which whyReadOnly reads, so copyRows must
    // run first.
    copyRows(table, defs);
    m_readOnly = whyReadOnly(table);
    m_table = m_session.openTable(m_workingPath, dbase::OpenMode::Shared);
    // The change count read now is the baseline that store compares against. With no edits since,
    // nothing is written.
    m_storedChange = m_table->changeCount();
    // Open files of the old copy stay readable until the cursor lets them go.
    if (!previous.isEmpty())
        QDir(QFileInfo(previous).absolutePath()).removeRecursively();
}

// Why the table can only be shown, or empty when it can be changed.
QString ParadoxWorkingCopy::whyReadOnly(const paradox::ParadoxTable& table) const
{
    // The checks run in order, and only the first that applies is given. A keyed table with fields
    // the writer cannot make reports only the key.
    const QString name = QFileInfo(m_path).fileName();
    if (table.isKeyed())
        return QStringLiteral("%1 is a keyed table: its primary index cannot be kept "
                              "here, so it is shown but not changed.")
            .arg(name);
    if (!paradox::indexFilesOf(m_path).isEmpty())
        return QStringLiteral("%1 has index or validity files that cannot be kept here, "
                              "so it is shown but not changed.")
            .arg(name);
    // An unwritable folder alone is enough, even when the file itself is writable.
    if (!QFileInfo(QFileInfo(m_path).absolutePath()).isWritable() ||
        !QFileInfo(m_path).isWritable())
        return QStringLiteral("%1 cannot be written: it is shown but not changed.").arg(name);
    // Stops at the first field whose type the writer cannot make, and names that field only.
    for (const paradox::Field& field : m_fields)
        if (!paradox::ParadoxWriter::canWrite(field.type))
            return QStringLiteral("%1 has %2 fields (%3), which cannot be written here: it "
                                  "is shown but not changed.")
                .arg(name, paradox::typeName(field.type), field.name);
    // The writer keeps the bytes of a Windows-1252 table; another code page's
    // undefined bytes did not survive the reading.
    if (!m_uneditable.empty() &&
        dbase::CodePage::forNumber(table.codePage()).number() != kKeptCodePage)
        return QStringLiteral("%1 holds bytes that its code page, %2, lacks, which cannot be "
                              "written back here: it is shown but not changed.")
            .arg(name, m_codePageName);
    return {};
}

QString ParadoxWorkingCopy::uneditableNotice() const
{
    if (m_uneditable.empty())
        return {};
    // At most 20 row numbers are named. With 25 such rows the first 20 numbers are listed,
    // followed by "... (25 rows in all)".
    QStringList rows;
    for (std::size_t i = 0; i < m_uneditable.size() && i < kNamedRows; ++i)
        rows << QString::number(m_uneditable[i]);
    if (m_uneditable.size() > kNamedRows)
        rows << QStringLiteral("... (%1 rows in all)").arg(m_uneditable.size());
    const QString name = QFileInfo(m_path).fileName();
    // Exactly one row takes the singular wording.
    if (m_uneditable.size() == 1)
        return QStringLiteral("Row %1 of %2 holds bytes that its code page, %3, lacks: this row "
                              "cannot be edited here.")
            .arg(rows.front(), name, m_codePageName);
    return QStringLiteral("Rows %1 of %2 hold bytes that its code page, %3, lacks: these rows "
                          "cannot be edited here.")
        .arg(rows.join(QStringLiteral(", ")), name, m_codePageName);
}

bool ParadoxWorkingCopy::isUneditable(std::uint32_t recno) const
{
    // binary_search needs m_uneditable sorted. copyRows keeps it sorted by adding each row number
    // once, in ascending order.
    return std::binary_search(m_uneditable.begin(), m_uneditable.end(), recno);
}

void ParadoxWorkingCopy::copyRows(const paradox::ParadoxTable& table, const dbase::FieldDefs& defs)
{
    // Cleared because every load calls this again for its new copy. Each of these lists is indexed
    // by row number minus one.
    m_original.clear();
    m_placed.clear();
    m_uneditable.clear();
    dbase::Cursor copy(m_session, QString(), m_workingPath);
    copy.open();
    // The copy's code page decides which characters count as lacking, and it encodes character and
    // memo text.
    const dbase::CodePage& page = copy.table()->codePage();
    m_codePageName = page.name();
    for (int r = 0; r < table.rowCount(); ++r) {
        paradox::Row row = table.row(r);
        QStringList placed;
        copy.append();
        for (std::size_t f = 0; f < m_fields.size(); ++f) {
            const QVariant value = paradoxrows::dbaseValue(row[f], m_fields[f]);
            // Only string values are checked, so dates, numbers and bytes never mark a row. A
            // non-negative result from unstorableAt means the text holds a character the page
            // cannot store.
            const bool lacking =
                value.typeId() == QMetaType::QString && page.unstorableAt(value.toString()) >= 0;
            // Rows are numbered from 1, like records. The back() test adds a row once, however
            // many of its fields lack characters.
            if (lacking && (m_uneditable.empty() || m_uneditable.back() != std::uint32_t(r + 1)))
                m_uneditable.push_back(std::uint32_t(r + 1));
            // Text keeps the table's own bytes, also those its code page
            // leaves undefined: their row is shown and goes back unchanged.
            if (value.typeId() == QMetaType::QByteArray)
                copy.setBlobBytes(defs[f].name, value.toByteArray());
            else if (defs[f].type == 'C')
                copy.setFieldBytes(defs[f].name, page.encode(value.toString()));
            else if (defs[f].type == 'M')
                copy.setBlobBytes(defs[f].name, page.encode(value.toString()));
            else
                copy.setFieldText(int(f), value.toString());
            // The text the copy shows after storing, not the value given, is what rowToStore later
            // compares against. So a difference that conversion alone makes is not counted as an
            // edit.
            placed << copy.fieldText(int(f));
        }
        // m_original and m_placed grow in step, one entry per row, and are later indexed by record
        // number minus one.
        copy.post();
        m_original.push_back(std::move(row));
        m_placed.push_back(placed);
        if (m_progress)
            m_progress(r + 1, table.rowCount());
    }
}

void ParadoxWorkingCopy::store()
{
    // Writes back only when the copy's change count has moved since the last load or store.
    if (m_table && m_table->changeCount() != m_storedChange)
        storeRows();
}

void ParadoxWorkingCopy::pack()
{
    // storeRows leaves out deleted records, and load then reads the result into a new copy with
    // renumbered records. If storeRows throws it has already reloaded, so this load is skipped.
    storeRows();
    load();
}

void ParadoxWorkingCopy::storeRows()
{
    try {
        // A read-only reason or a changed file is raised as an Error, so the handler below reloads
        // and reports it in the same way as a failed write.
        if (!m_readOnly.isEmpty())
            throw Error(m_readOnly);
        if (signatureNow() != m_signature)
            throw Error(QStringLiteral("%1 was changed by another program since it was read here.")
                            .arg(QFileInfo(m_path).fileName()));
        std::vector<paradox::Row> stored = write();
        // The rows now stored are the ones read: edits count from here.
        m_placed.clear();
        for (std::uint32_t recno = 1; recno <= m_table->recordCount(); ++recno) {
            const QByteArray record = m_table->record(recno);
            QStringList texts;
            for (int f = 0; f < int(m_fields.size()); ++f)
                texts << m_table->fieldText(record.constData(), f);
            m_placed.push_back(texts);
        }
        m_original = std::move(stored);
        // Taken again after this program's own write, so the next store does not mistake that
        // write for another program's change.
        m_signature = signatureNow();
        m_storedChange = m_table->changeCount();
    } catch (const Error& e) {
        // Any Error reloads the copy from the file and drops the edits not yet stored. A second
        // failure while reloading is reported together with the first.
        const QString why = e.text();
        try {
            load();
        } catch (const Error& again) {
            throw Error(QStringLiteral("The change was not stored: %1\n%2").arg(why, again.text()));
        }
        throw Error(QStringLiteral("The change was not stored: %1\nThe table is shown as it is "
                                   "in the file.")
                        .arg(why));
    }
}

std::vector<paradox::Row> ParadoxWorkingCopy::write()
{
    paradox::ParadoxWriter writer(m_path, m_fields);
    dbase::Table& table = *m_table;
    // One entry per record; a deleted record leaves an empty Row in its place.
    std::vector<paradox::Row> stored(table.recordCount());
    // shown counts only records that are not deleted, so the error names the row as the user
    // numbers it. With record 2 deleted, a fault in record 4 reports row 3.
    int shown = 0;
    for (std::uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
        if (table.isDeleted(recno))
            continue;
        ++shown;
        try {
            paradox::Row row = rowToStore(recno, table.record(recno));
            writer.append(row);
            // A row with lacking bytes keeps its values from m_original, not the encoded bytes
            // just written, so the next write-back encodes them the same way again.
            stored[recno - 1] = isUneditable(recno) ? m_original[recno - 1] : std::move(row);
        } catch (const Error& e) {
            throw Error(QStringLiteral("row %1: %2").arg(shown).arg(e.text()));
        }
        if (m_progress)
            m_progress(recno, table.recordCount());
    }
    // Reached only after every row has been appended; a row error thrown above leaves it
    // unreached.
    writer.commit();
    return stored;
}

paradox::Row ParadoxWorkingCopy::rowToStore(std::uint32_t recno, const QByteArray& record) const
{
    const dbase::Table& table = *m_table;
    // known means the record existed at the last load or store. Records appended since then have
    // no original values and no placed text.
    const bool known = recno <= m_original.size();
    const bool kept = isUneditable(recno);
    paradox::Row row;
    for (std::size_t f = 0; f < m_fields.size(); ++f) {
        const char type = table.fields()[f].type;
        // Binary and OLE fields are never taken from the copy: a known record sends its original
        // value, and a new record sends null.
        if (type == 'B' || type == 'G') {
            row.push_back(known ? m_original[recno - 1][f] : QVariant());
            continue;
        }
        const QString text = table.fieldText(record.constData(), int(f));
        // A field is unchanged when the copy's text equals the text placed for it. New records
        // never match, so all their fields are parsed.
        const bool unchanged = known && text == m_placed[recno - 1][int(f)];
        // Any change to a row with lacking bytes is refused, and write adds the row number to the
        // message.
        if (kept && !unchanged)
            throw Error(QStringLiteral("it holds bytes that the code page of %1, %2, lacks, and "
                                       "cannot be edited here.")
                            .arg(QFileInfo(m_path).fileName(), m_codePageName));
        // Values nobody changed go back as they were read; those of a row
        // holding bytes its code page lacks, byte for byte.
        const QVariant original = known ? m_original[recno - 1][f] : QVariant();
        // Changed text is parsed for the Paradox type and may throw. Unchanged strings of a kept
        // row go back as Windows-1252 bytes, and every other unchanged value goes back exactly as
        // it was read.
        if (!unchanged)
            row.push_back(paradoxrows::paradoxValue(text, m_fields[f]));
        else if (kept && original.typeId() == QMetaType::QString)
            row.push_back(dbase::CodePage::windows1252().encode(original.toString()));
        else
            row.push_back(original);
    }
    return row;
}

} // namespace kelvo
