/*
 * Holds the state of one database window: the alias folder's table list, the single cursor
 * m_table1 over the chosen table, and an optional Paradox working copy between that cursor and a
 * .db file. openTable always closes the previous table through closeTable, which posts the cursor
 * and then stores working-copy edits. Edits therefore reach the Paradox file whenever the table or
 * database changes or the browser is destroyed. Operations that rewrite the file (reindex, pack)
 * go through maintain, which reopens the table and asks the registry to reopen other windows'
 * cursors. Export and import first store pending edits, then pass the cursor's rows or path to the
 * transfer functions.
 */
#include "database_tools/ledgerton/engine/TableBrowser.h"

#include "database_tools/ledgerton/engine/CursorRegistry.h"
#include "database_tools/ledgerton/engine/ParadoxWorkingCopy.h"
#include "database_tools/ledgerton/engine/SearchReplace.h"
#include "database_tools/ledgerton/engine/SourceTable.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/Session.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

// The cursor starts with empty names. openTable gives it a table later.
TableBrowser::TableBrowser(dbase::Session& session, CursorRegistry& registry)
    : m_session(session), m_registry(registry),
      m_table1(std::make_unique<dbase::Cursor>(session, QString(), QString()))
{
    // The registry calls this when another window's maintain reopens the tables. The call reaches
    // the owner only if setReopenedHandler has set a handler. The lambda captures this, so the
    // destructor must unregister it.
    m_registry.add(m_table1.get(), [this] {
        if (m_reopened)
            m_reopened();
    });
}

TableBrowser::~TableBrowser()
{
    // Unregistered before closing, so another browser's reopenOthers can no longer reach a cursor
    // that is being torn down.
    m_registry.remove(m_table1.get());
    // Any Error from storing is swallowed, because the destructor must not throw.
    try {
        // The window stored its edits before it closed; this is the last chance.
        closeTable();
    } catch (const Error&) {
    }
}

void TableBrowser::setReopenedHandler(std::function<void()> handler)
{
    m_reopened = std::move(handler);
}

void TableBrowser::setDatabase(const QString& name)
{
    // Choosing the current database again keeps the open table and its unsaved edits untouched.
    if (name == m_database)
        return;
    closeTable();
    m_paradox.reset();
    // Reloaded so an alias changed since the last call resolves to its current folder.
    m_session.aliases().reload();
    const QDir folder(m_session.aliases().folder(name));
    if (!folder.exists())
        throw NotFound(QStringLiteral("The folder %1 of the database %2 does not exist.")
                           .arg(folder.path(), name));
    // Sorted by name, ignoring case. A missing folder throws earlier, after the table was closed
    // but with m_database and m_tables left as they were.
    m_tables = folder.entryList({QStringLiteral("*.dbf"), QStringLiteral("*.db")}, QDir::Files,
                                QDir::Name | QDir::IgnoreCase);
    m_database = name;
    m_selected.clear();
    m_missing.clear();
}

QString TableBrowser::caption() const
{
    return m_database.isEmpty() ? QStringLiteral("Database")
                                : QStringLiteral("Database: ") + m_database;
}

QString TableBrowser::tablePath() const
{
    return m_table1->table() ? m_table1->table()->path() : QString();
}

void TableBrowser::openTable(const QString& table)
{
    // A failed store of the previous table does not block the new one. Its text is kept and thrown
    // only after the new table is open.
    QString notStored;
    try {
        closeTable();
    } catch (const Error& e) {
        notStored = e.text();
    }
    m_paradox.reset();
    // Cleared so a tag name of the previous table is never applied to the new one.
    m_table1->setIndexName(QString());
    m_selected = table;
    const QString path = QDir(m_session.aliases().folder(m_database)).filePath(table);
    try {
        // "ORDERS.DB" has suffix "DB", so it opens through a working copy. "orders.dbf" has suffix
        // "dbf", so the cursor opens it directly.
        if (QFileInfo(table).suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0) {
            m_paradox = std::make_unique<ParadoxWorkingCopy>(m_session, path, m_progress);
            m_table1->setTableName(m_paradox->workingPath());
        } else {
            m_table1->setTableName(path);
        }
        m_table1->open();
    } catch (const Error&) {
        // On failure the new working copy is dropped. The table is marked missing only when its
        // file is absent, so other open errors leave the mark alone.
        m_paradox.reset();
        if (!QFileInfo::exists(path))
            m_missing.insert(table);
        throw;
    }
    // Reached only when the open succeeded, so a table that opens again loses its missing mark.
    m_missing.remove(table);
    if (!notStored.isEmpty())
        throw Error(notStored);
}

void TableBrowser::closeTable()
{
    // Closing posts a pending row; a Paradox table's edits then go to its file.
    m_table1->close();
    // Runs after close, so the row that close posted is already in the working copy when it is
    // stored.
    storeEdits();
}

void TableBrowser::storeEdits()
{
    if (!m_paradox)
        return;
    try {
        m_paradox->store();
    } catch (const Error&) {
        // A failed store leaves the cursor on a working path that may no longer be current. The
        // cursor is moved before the error goes on.
        followWorkingCopy();
        throw;
    }
}

void TableBrowser::followWorkingCopy()
{
    // Does anything only when the working path differs from the cursor's. cancel comes first so
    // close does not post a pending edit into the old file.
    if (m_paradox && m_table1->tableName() != m_paradox->workingPath()) {
        m_table1->cancel();
        m_table1->close();
        m_table1->setTableName(m_paradox->workingPath());
        m_table1->open();
    }
}

QString TableBrowser::readOnlyReason() const
{
    return m_paradox ? m_paradox->readOnlyReason() : QString();
}

std::vector<std::uint32_t> TableBrowser::uneditableRows() const
{
    return m_paradox ? m_paradox->uneditableRows() : std::vector<std::uint32_t>();
}

QString TableBrowser::sourcePath() const
{
    return m_paradox ? m_paradox->path() : tablePath();
}

QStringList TableBrowser::indexNames() const
{
    // "<Default>" always comes first and stands for the empty index name (see setIndexName).
    QStringList names{QString::fromLatin1(kDefaultIndex)};
    if (m_table1->table())
        for (const auto& tag : m_table1->table()->indexTags())
            names << tag.name;
    return names;
}

void TableBrowser::setIndexName(const QString& name)
{
    m_table1->setIndexName(name == QLatin1String(kDefaultIndex) ? QString() : name);
}

bool TableBrowser::titlesOrder() const
{
    // isOpen is tested first, so a closed cursor gives false without its table being asked for
    // tags.
    return m_table1->isOpen() && !m_table1->table()->indexTags().empty();
}

void TableBrowser::orderByTitle(int field)
{
    // An out-of-range field, or a table without indexes, leaves the order unchanged.
    if (!titlesOrder() || field < 0 || field >= int(m_table1->fieldDefs().size()))
        return;
    const dbase::FieldDef& def = m_table1->fieldDefs()[std::size_t(field)];
    if (def.type == 'M' || def.type == 'B' || def.type == 'G')
        return;
    QString order;
    // A tag counts only if its whole trimmed expression equals the field name, ignoring case. "
    // NAME " matches field "name"; "NAME+CITY" does not. The last matching tag wins, and no match
    // leaves order empty, which gives the natural order.
    for (const auto& tag : m_table1->table()->indexTags())
        if (tag.expression.trimmed().compare(def.name, Qt::CaseInsensitive) == 0)
            order = tag.name;
    try {
        m_table1->setIndexName(order);
    } catch (const Error&) {
        m_table1->setIndexName(QString());
    }
}

QStringList TableBrowser::damageReports() const
{
    QStringList reports;
    if (!m_table1->table())
        return reports;
    // The three reports appear in this order, and only when non-empty. The Paradox notice appears
    // only when a working copy exists.
    for (const QString& report : {m_table1->damageReport(), m_table1->table()->indexDamage(),
                                  m_paradox ? m_paradox->uneditableNotice() : QString()})
        if (!report.isEmpty())
            reports << report;
    return reports;
}

int TableBrowser::searchAndReplace(const QString& search, const QString& replacement)
{
    if (!m_table1->isOpen())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // The replace works through the table path, not this cursor. The row is bookmarked, the cursor
    // refreshed to see the changes and then returned there, and changes to a Paradox working copy
    // are stored.
    const dbase::Bookmark at = m_table1->bookmark();
    const int changed =
        kelvo::searchAndReplace(m_session, tablePath(), search, replacement, m_progress);
    m_table1->refresh();
    if (at.isValid())
        m_table1->gotoBookmark(at);
    storeEdits();
    return changed;
}

template <typename F> void TableBrowser::maintain(F&& operation)
{
    // Does nothing when no table is selected. A closed table is opened first so the operation has
    // a Table to work on.
    if (m_selected.isEmpty())
        return;
    if (!m_table1->isOpen())
        openTable(m_selected);
    try {
        operation(*m_table1->table());
    } catch (...) {
        // The table is shown again as it now stands, also after a failure.
        const QString index = m_table1->indexName();
        // The index name is read before openTable, because openTable clears it. It is then set
        // again so the window keeps its order.
        openTable(m_selected);
        m_table1->setIndexName(index);
        throw;
    }
    // Other windows' cursors are reopened only after a successful operation.
    m_registry.reopenOthers(*m_table1);
    const QString index = m_table1->indexName();
    openTable(m_selected);
    m_table1->setIndexName(index);
}

QString TableBrowser::reindex()
{
    // A Paradox table that may be changed here has no index to rebuild.
    if (m_paradox && !m_paradox->readOnlyReason().isEmpty())
        throw Error(m_paradox->readOnlyReason());
    // An editable Paradox table returns an empty string without the table being touched.
    QString dropped;
    if (!m_paradox)
        maintain([&](dbase::Table& table) { dropped = table.reindex(); });
    return dropped;
}

QString TableBrowser::pack()
{
    QString dropped;
    if (!m_paradox) {
        maintain([&](dbase::Table& table) { dropped = table.pack(); });
        return dropped;
    }
    if (!m_paradox->readOnlyReason().isEmpty())
        throw Error(m_paradox->readOnlyReason());
    // Writing a Paradox table whole packs it: its rows fill its blocks again.
    m_table1->close();
    m_paradox->pack();
    m_table1->setTableName(m_paradox->workingPath());
    m_table1->open();
    return dropped;
}

QString TableBrowser::proposedExportName() const
{
    if (!m_table1->isOpen())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return QFileInfo(sourcePath()).fileName();
}

ExportResult TableBrowser::exportTo(const QString& path, ExportType type,
                                    std::optional<int> firstCount)
{
    if (!m_table1->isOpen())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Compared with sourcePath, so for a Paradox table the .DB file itself is guarded, not its
    // working copy.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(sourcePath()).absoluteFilePath())
        throw Error(QStringLiteral("A table cannot be exported onto itself."));
    // An unposted edit is posted and a Paradox table stored, so the export includes every edit.
    if (m_table1->state() != dbase::Cursor::State::Browse)
        m_table1->post();
    storeEdits();
    RowSet rows = transfer::readRows(*m_table1, firstCount);
    // The working copy's Paradox field types go with the rows to the export.
    if (m_paradox)
        rows.paradoxFields = m_paradox->fields();
    return transfer::exportRows(m_session, rows, path, type, m_progress);
}

ImportResult TableBrowser::importFrom(const QString& sourcePath, ImportMode mode, int count,
                                      const QStringList& mapping)
{
    if (m_selected.isEmpty())
        return {};
    if (!m_table1->isOpen())
        openTable(m_selected);
    // Opening the source first means a missing or unreadable source throws before anything is
    // written.
    const std::unique_ptr<SourceTable> source = openSourceTable(m_session, sourcePath);
    const dbase::Table& table = *m_table1->table();
    // The key starts as the shown index, else the first tag, and is then turned into that tag's
    // field name. For example, a tag "BYNAME" over field NAME gives key "NAME". A table without
    // tags leaves the key empty, which update modes refuse.
    QString key = m_table1->indexName();
    if (key.isEmpty() && !table.indexTags().empty())
        key = table.indexTags().front().name;
    if (!key.isEmpty())
        key = table.fields()[std::size_t(table.indexTagField(key))].name;
    const ImportResult result = transfer::importRows(m_session, tablePath(), key, *source, mode,
                                                     mapping, count, m_progress);
    // The import wrote through its own cursor, so this one is refreshed, and a Paradox working
    // copy is stored.
    m_table1->refresh();
    storeEdits();
    return result;
}

QStringList TableBrowser::fieldNames() const
{
    QStringList names;
    if (m_table1->isOpen())
        for (const auto& field : m_table1->fieldDefs())
            names << field.name;
    return names;
}

std::vector<bool> TableBrowser::wholeNumberFields() const
{
    // One entry per field of the open cursor, none when it is closed. dBASE tables stay all false.
    std::vector<bool> whole(m_table1->isOpen() ? m_table1->fieldDefs().size() : 0, false);
    // Filled only when the Paradox field count equals the cursor's. Otherwise every entry stays
    // false.
    if (m_paradox && m_paradox->fields().size() == whole.size())
        for (std::size_t f = 0; f < whole.size(); ++f) {
            const paradox::FieldType type = m_paradox->fields()[f].type;
            whole[f] = type == paradox::FieldType::Short || type == paradox::FieldType::Long ||
                       type == paradox::FieldType::AutoInc;
        }
    return whole;
}

} // namespace kelvo
