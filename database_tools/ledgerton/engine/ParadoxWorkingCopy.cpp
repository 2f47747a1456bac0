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
#include <sys/stat.h>

namespace kelvo {

ParadoxWorkingCopy::ParadoxWorkingCopy(dbase::Session& session, const QString& path,
                                       Progress progress)
    : m_session(session), m_path(path), m_progress(std::move(progress)),
      m_folder(QDir::temp().filePath(QStringLiteral("ledgerton-XXXXXX")))
{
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
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            quint64(info.st_ino)};
}

void ParadoxWorkingCopy::load()
{
    m_signature = signatureNow();
    const paradox::ParadoxTable table(m_path);
    m_fields = table.fields();
    m_readOnly = whyReadOnly(table);

    dbase::FieldDefs defs;
    for (const paradox::Field& field : m_fields)
        defs.push_back(paradoxrows::dbaseField(field));
    // A new copy beside the old one, which the window's cursor may still hold.
    const QString previous = m_workingPath;
    const QDir generation(QDir(m_folder.path()).filePath(QString::number(++m_generation)));
    QDir().mkpath(generation.path());
    m_workingPath =
        generation.filePath(QFileInfo(m_path).completeBaseName() + QStringLiteral(".dbf"));
    // In the table's own code page: every character read from it fits the copy.
    m_session.createTable(m_workingPath, defs, {}, dbase::CodePage::forNumber(table.codePage()));
    copyRows(table, defs);
    m_table = m_session.openTable(m_workingPath, dbase::OpenMode::Shared);
    m_storedChange = m_table->changeCount();
    // Open files of the old copy stay readable until the cursor lets them go.
    if (!previous.isEmpty())
        QDir(QFileInfo(previous).absolutePath()).removeRecursively();
}

// Why the table can only be shown, or empty when it can be changed.
QString ParadoxWorkingCopy::whyReadOnly(const paradox::ParadoxTable& table) const
{
    const QString name = QFileInfo(m_path).fileName();
    if (table.isKeyed())
        return QStringLiteral("%1 is a keyed table: its primary index cannot be kept "
                              "here, so it is shown but not changed.")
            .arg(name);
    if (!paradox::indexFilesOf(m_path).isEmpty())
        return QStringLiteral("%1 has index or validity files that cannot be kept here, "
                              "so it is shown but not changed.")
            .arg(name);
    if (!QFileInfo(QFileInfo(m_path).absolutePath()).isWritable() ||
        !QFileInfo(m_path).isWritable())
        return QStringLiteral("%1 cannot be written: it is shown but not changed.").arg(name);
    for (const paradox::Field& field : m_fields)
        if (!paradox::ParadoxWriter::canWrite(field.type))
            return QStringLiteral("%1 has %2 fields (%3), which cannot be written here: it "
                                  "is shown but not changed.")
                .arg(name, paradox::typeName(field.type), field.name);
    return {};
}

void ParadoxWorkingCopy::copyRows(const paradox::ParadoxTable& table, const dbase::FieldDefs& defs)
{
    m_original.clear();
    m_placed.clear();
    dbase::Cursor copy(m_session, QString(), m_workingPath);
    copy.open();
    const dbase::CodePage& page = copy.table()->codePage();
    for (int r = 0; r < table.rowCount(); ++r) {
        paradox::Row row = table.row(r);
        QStringList placed;
        copy.append();
        for (std::size_t f = 0; f < m_fields.size(); ++f) {
            const QVariant value = paradoxrows::dbaseValue(row[f], m_fields[f]);
            // Text keeps the table's own bytes, also those its code page
            // leaves undefined: shown here, refused only when stored back.
            if (value.typeId() == QMetaType::QByteArray)
                copy.setBlobBytes(defs[f].name, value.toByteArray());
            else if (defs[f].type == 'C')
                copy.setFieldBytes(defs[f].name, page.encode(value.toString()));
            else if (defs[f].type == 'M')
                copy.setBlobBytes(defs[f].name, page.encode(value.toString()));
            else
                copy.setFieldText(int(f), value.toString());
            placed << copy.fieldText(int(f));
        }
        copy.post();
        m_original.push_back(std::move(row));
        m_placed.push_back(placed);
        if (m_progress)
            m_progress(r + 1, table.rowCount());
    }
}

void ParadoxWorkingCopy::store()
{
    if (m_table && m_table->changeCount() != m_storedChange)
        storeRows();
}

void ParadoxWorkingCopy::pack()
{
    storeRows();
    load();
}

void ParadoxWorkingCopy::storeRows()
{
    try {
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
        m_signature = signatureNow();
        m_storedChange = m_table->changeCount();
    } catch (const Error& e) {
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
    std::vector<paradox::Row> stored(table.recordCount());
    int shown = 0;
    for (std::uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
        if (table.isDeleted(recno))
            continue;
        ++shown;
        const bool known = recno <= m_original.size();
        const QByteArray record = table.record(recno);
        paradox::Row row;
        try {
            for (std::size_t f = 0; f < m_fields.size(); ++f) {
                const char type = table.fields()[f].type;
                if (type == 'B' || type == 'G') {
                    row.push_back(known ? m_original[recno - 1][f] : QVariant());
                    continue;
                }
                const QString text = table.fieldText(record.constData(), int(f));
                // Values nobody changed go back as they were read.
                row.push_back(known && text == m_placed[recno - 1][int(f)]
                                  ? m_original[recno - 1][f]
                                  : paradoxrows::paradoxValue(text, m_fields[f]));
            }
            writer.append(row);
        } catch (const Error& e) {
            throw Error(QStringLiteral("row %1: %2").arg(shown).arg(e.text()));
        }
        stored[recno - 1] = std::move(row);
        if (m_progress)
            m_progress(recno, table.recordCount());
    }
    writer.commit();
    return stored;
}

} // namespace kelvo
