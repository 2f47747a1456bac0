/*
 * Carries the rows of a SourceTable into a dBASE destination. importRows opens its own cursor on
 * the destination, builds one Import, and feeds it each row from next() until the source ends, the
 * limit is reached or the table itself fails. Import pairs destination and source fields by
 * mapping or by position. In update modes it also hashes every live destination row by its key
 * bytes, so each source row finds its target without a search. take checks a row, matches it and
 * counts it in the ImportResult as appended, updated, unchanged, unmatched or rejected.
 */
#include "database_tools/ledgerton/engine/TableImport.h"

#include "database_tools/ledgerton/engine/SourceTable.h"
#include "database_tools/ledgerton/engine/TableTransfer.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/FieldValue.h"

#include <QFileInfo>
#include <QHash>
#include <optional>

namespace kelvo {
namespace {

bool isBlob(char type)
{
    // Binary and OLE fields, whose row values are QByteArray rather than text.
    return type == 'B' || type == 'G';
}

QByteArray withoutPadding(QByteArray bytes)
{
    // Drops trailing spaces and NULs only: "AB \0" becomes "AB", while leading spaces stay.
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.chop(1);
    return bytes;
}

// Destination field index -> source field index.
std::vector<std::pair<int, int>> pairsOf(const dbase::Table& destination,
                                         const dbase::FieldDefs& source, const QStringList& mapping)
{
    std::vector<std::pair<int, int>> pairs;
    if (mapping.isEmpty()) {
        // Without a mapping, fields pair by position up to the shorter count. A destination of 5
        // fields and a source of 3 give (0,0), (1,1), (2,2).
        for (int f = 0; f < std::min(int(destination.fields().size()), int(source.size())); ++f)
            pairs.emplace_back(f, f);
        return pairs;
    }
    for (const QString& line : mapping) {
        // Each line reads "DEST=SOURCE", and the source side is everything after the first '='. "
        // NAME = CUST_NAME " gives dst "NAME" and src "CUST_NAME".
        const QString dst = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString src = line.section(QLatin1Char('='), 1).trimmed();
        int s = -1;
        // Source names compare ignoring case; with duplicate names the last one wins.
        for (int f = 0; f < int(source.size()); ++f)
            if (source[std::size_t(f)].name.compare(src, Qt::CaseInsensitive) == 0)
                s = f;
        const int d = destination.fieldIndex(dst);
        // An unknown name on either side throws while the Import is built, before any row is
        // written.
        if (s < 0 || d < 0)
            throw Error(QStringLiteral("The field mapping %1 names a field that does not exist.")
                            .arg(line));
        pairs.emplace_back(d, s);
    }
    return pairs;
}

class Import
{
public:
    Import(dbase::Cursor& out, const QString& keyField, const dbase::FieldDefs& sourceFields,
           ImportMode mode, const QStringList& mapping)
        : m_out(out), m_table(*out.table()), m_mode(mode),
          m_pairs(pairsOf(m_table, sourceFields, mapping))
    {
        // Append mode needs no key. m_key stays -1, so take never looks for a match.
        if (mode == ImportMode::Append)
            return;
        m_key = keyField.isEmpty() ? -1 : m_table.fieldIndex(keyField);
        // If several pairs fill the key field, the last one supplies the key.
        for (const auto& [d, s] : m_pairs)
            if (d == m_key)
                m_keySource = s;
        if (m_key < 0 || m_keySource < 0)
            throw Error(QStringLiteral("Update needs an index of the destination table whose "
                                       "field the import fills."));
        // Every live row by its key: keys need not be unique.
        for (std::uint32_t recno = 1; recno <= m_table.recordCount(); ++recno)
            if (!m_table.isDeleted(recno))
                m_rowsByKey[storedKey(m_table.record(recno))].push_back(recno);
    }

    // Takes one source row into the result.
    void take(int number, const std::vector<QVariant>& row, ImportResult& result)
    {
        // A row with a value that does not fit is rejected before any matching or writing.
        if (const QString problem = problemOf(row); !problem.isEmpty())
            return reject(number, problem, result);
        std::optional<std::uint32_t> target;
        QByteArray key;
        if (m_key >= 0) {
            key = keyOf(row);
            const auto found = m_rowsByKey.constFind(key);
            // Exactly one row with the key becomes the target. No row with the key leaves target
            // empty.
            if (found != m_rowsByKey.cend() && found->size() == 1) {
                target = found->front();
            } else if (found != m_rowsByKey.cend() && found->size() > 1) {
                // Which of them the row stands for is not known: only a row
                // that already holds it lets it pass, as unchanged.
                for (const std::uint32_t recno : *found) {
                    // Each candidate is visited by its record number, because holds compares
                    // against the cursor's current row.
                    m_out.gotoBookmark({recno});
                    if (holds(row)) {
                        ++result.unchanged;
                        return;
                    }
                }
                return reject(number,
                              QStringLiteral("the key %1 \"%2\" matches %3 rows of %4, so the "
                                             "row to update is not known; nothing was changed.")
                                  .arg(m_table.fields()[std::size_t(m_key)].name,
                                       row[std::size_t(m_keySource)].toString().trimmed())
                                  .arg(found->size())
                                  .arg(m_table.fileName()),
                              result);
            }
        }
        if (target) {
            m_out.gotoBookmark({*target});
            if (holds(row)) {
                ++result.unchanged;
                return;
            }
            // write posts the edit after all paired fields are set.
            m_out.edit();
            write(row);
            ++result.updated;
        } else if (m_mode == ImportMode::Update) {
            ++result.unmatched;
        } else {
            m_out.append();
            write(row);
            ++result.appended;
            // The appended row joins the hash. A later source row with the same key then finds it
            // and updates it, or counts as unchanged, instead of appending a second copy.
            if (m_key >= 0)
                m_rowsByKey[key].push_back(m_out.recNo());
        }
    }

private:
    const dbase::FieldDef& field(int d) const { return m_table.fields()[std::size_t(d)]; }

    QByteArray keyBytes(QByteArray bytes) const
    {
        // Numbers and dates stand right-aligned or padded; text only padded.
        return field(m_key).type == 'C' ? withoutPadding(bytes) : bytes.trimmed();
    }
    QByteArray storedKey(const QByteArray& record) const
    {
        return keyBytes(m_table.fieldBytes(record.constData(), m_key));
    }
    QByteArray keyOf(const std::vector<QVariant>& row) const
    {
        // The source value is first formatted as the destination would store it, so it compares
        // with stored keys in the same form.
        return keyBytes(dbase::fieldCell(field(m_key), row[std::size_t(m_keySource)].toString(),
                                         m_table.codePage(), m_table.fileName()));
    }

    // Empty when every value fits its field.
    QString problemOf(const std::vector<QVariant>& row) const
    {
        for (const auto& [d, s] : m_pairs) {
            // Blob values are not checked. The first error of another field gives the problem
            // text.
            if (isBlob(field(d).type))
                continue;
            try {
                m_out.checkFieldText(d, row[std::size_t(s)].toString());
            } catch (const Error& e) {
                return e.text();
            }
        }
        return {};
    }

    // True when the current row already holds every value of the source row.
    bool holds(const std::vector<QVariant>& row) const
    {
        for (const auto& [d, s] : m_pairs) {
            const dbase::FieldDef& f = field(d);
            const QVariant& value = row[std::size_t(s)];
            // Blobs compare byte for byte and memos by text. All other fields compare as stored
            // cell bytes, with trailing padding ignored.
            if (isBlob(f.type)) {
                if (m_out.blobBytes(f.name) != value.toByteArray())
                    return false;
            } else if (f.type == 'M') {
                if (m_out.fieldText(d) != value.toString())
                    return false;
            } else if (withoutPadding(m_out.fieldBytes(f.name)) !=
                       withoutPadding(dbase::fieldCell(f, value.toString(), m_table.codePage(),
                                                       m_table.fileName()))) {
                return false;
            }
        }
        return true;
    }

    void write(const std::vector<QVariant>& row)
    {
        // Destination fields without a pair keep their current values. The row is posted once,
        // after all values are set.
        for (const auto& [d, s] : m_pairs)
            transfer::putValue(m_out, d, row[std::size_t(s)]);
        m_out.post();
    }

    static void reject(int number, const QString& why, ImportResult& result)
    {
        ++result.rejected;
        // The number is the source row's position, counting from 1.
        result.problems << QStringLiteral("Row %1: %2").arg(number).arg(why);
    }

    dbase::Cursor& m_out;
    const dbase::Table& m_table;
    ImportMode m_mode;
    std::vector<std::pair<int, int>> m_pairs;
    int m_key = -1;
    int m_keySource = -1;
    QHash<QByteArray, std::vector<std::uint32_t>> m_rowsByKey;
};

} // namespace

QString ImportResult::report(const QString& tableName) const
{
    QString text = QStringLiteral("Import into %1: %2 rows read, %3 appended, %4 updated, %5 "
                                  "unchanged")
                       .arg(tableName)
                       .arg(read)
                       .arg(appended)
                       .arg(updated)
                       .arg(unchanged);
    // The unmatched count shows only when non-zero. The problems are shortened by problemLines.
    if (unmatched > 0)
        text += QStringLiteral(", %1 without a matching row").arg(unmatched);
    text += QStringLiteral(", %1 rejected.").arg(rejected);
    if (!problems.isEmpty())
        text += QStringLiteral("\n\n") + transfer::problemLines(problems);
    return text;
}

namespace transfer {

ImportResult importRows(dbase::Session& session, const QString& destinationPath,
                        const QString& keyField, SourceTable& source, ImportMode mode,
                        const QStringList& mapping, int limit, const Progress& progress)
{
    // This cursor is separate from the browser's, so the browser must refresh to see what was
    // written.
    dbase::Cursor out(session, QString(), destinationPath);
    out.open();
    Import import(out, keyField, source.fields(), mode, mapping);
    ImportResult result;
    std::vector<QVariant> row;
    // A limit of 0 or less reads everything. The limit is tested before next, so no row past it is
    // read.
    while ((limit <= 0 || result.read < limit) && source.next(row)) {
        ++result.read;
        try {
            import.take(result.read, row, result);
        } catch (const Error& e) {
            // The table itself failed: what was written stays, the rest is not tried.
            ++result.rejected;
            result.problems << QStringLiteral("Row %1: %2 The import stopped there.")
                                   .arg(result.read)
                                   .arg(e.text());
            break;
        }
        if (!progress)
            continue;
        // With a limit the import ends at whichever comes first: the limit
        // or the source's end, so the further of the two is shown.
        const qint64 done = source.done();
        const qint64 total = source.total();
        // Compares read/limit with done/total by cross-multiplying, which avoids dividing. With
        // limit 100, read 40, done 200 and total 1000: 40×1000 ≥ 200×100, so "40 of 100" is shown.
        if (limit > 0 && qint64(result.read) * total >= done * limit)
            progress(result.read, limit);
        else
            progress(done, total);
    }
    return result;
}

} // namespace transfer
} // namespace kelvo
