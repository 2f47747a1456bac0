/*
 * Implements the cursor over a shared Table. open() resolves the path through the Session, gets
 * the Table, maps the index name to an order field and builds the filter predicate. Each move
 * builds a Sequence (an index order, the rows a cached filter pass matched, or plain record
 * numbers), and place() copies the chosen row into m_row. Edits copy the row into m_buffer, field
 * setters change it through changeRow, and post() writes it through writeInPlace, which opens a
 * replacing file. Filter changes and reopen() set m_firstPending, so the move to the first row
 * runs in settle() when the cursor is next read.
 */
#include "platform/dbase/Cursor.h"

#include "platform/dbase/Errors.h"
#include "platform/dbase/search/SearchColumns.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <exception>
#include <sys/stat.h>

namespace kelvo::dbase {

// Recorded once here; postPending compares std::uncaught_exceptions() against it to tell an
// unwinding owner from ordinary flow.
Cursor::Cursor(Session& session, QString alias, QString tableName)
    : m_session(session), m_uncaughtAtStart(std::uncaught_exceptions()), m_alias(std::move(alias)),
      m_tableName(std::move(tableName))
{
}

Cursor::~Cursor()
{
    try {
        close();
    } catch (const Error&) {
        // A destructor cannot report; owners close explicitly where a failed post matters.
    }
}

void Cursor::setTableName(const QString& tableName)
{
    if (isOpen())
        throw Error(QStringLiteral("Cannot change the table of an open cursor."));
    m_tableName = tableName;
}

// The current recno is kept across the order change; the stale m_position does no harm because
// positionOf uses it only when seq.at(m_position) still equals that recno.
void Cursor::setIndexName(const QString& indexName)
{
    if (isOpen()) {
        postPending();
        m_orderField = indexName.isEmpty() ? -1 : m_table->indexTagField(indexName);
    }
    m_indexName = indexName;
}

void Cursor::setExclusive(bool exclusive)
{
    if (isOpen())
        throw Error(QStringLiteral("Cannot change the exclusive option of an open cursor."));
    m_exclusive = exclusive;
}

// While closed the fields are only stored; open() hands them to the table.
void Cursor::setSearchColumns(const SearchColumnFields& fields)
{
    m_searchColumns = fields;
    if (isOpen() && !fields.isEmpty())
        m_table->keepSearchColumns(fields);
}

void Cursor::open(std::int64_t lockWaitMs)
{
    if (isOpen())
        return;
    const QString path =
        m_alias.isEmpty() ? m_tableName : m_session.tablePath(m_alias, m_tableName);
    auto table =
        m_session.openTable(path, m_exclusive ? OpenMode::Exclusive : OpenMode::Shared, lockWaitMs);
    // Order and search columns are resolved before m_table is set, so a throw here leaves the
    // cursor closed and the table is released with the local pointer.
    const int orderField = m_indexName.isEmpty() ? -1 : table->indexTagField(m_indexName);
    if (!m_searchColumns.isEmpty())
        table->keepSearchColumns(m_searchColumns);
    m_table = std::move(table);
    m_orderField = orderField;
    // A failed predicate build must not leave a half-open cursor: the table is dropped before the
    // error goes on.
    try {
        rebuildPredicate();
    } catch (...) {
        m_table.reset();
        throw;
    }
    m_state = State::Browse;
    // m_state is already Browse, so first()'s postPending has nothing to post.
    first();
}

void Cursor::close()
{
    if (!isOpen())
        return;
    // Posted or cancelled while the table is still held, before the state below is reset.
    postPending();
    m_predicate.reset();
    m_matches.reset();
    m_row.clear();
    m_table.reset();
    m_state = State::Inactive;
    m_recno = 0;
    m_position = npos;
    m_firstPending = false;
    m_bof = m_eof = true;
}

// Needs an open cursor, as m_table is read. The alias is resolved anew: one that no longer
// resolves, or a path stat cannot reach, counts as Gone. InPlace needs the same absolute path,
// device and inode as the opened table, so another file moved in under the name counts as
// Replaced.
Cursor::FileState Cursor::fileState() const
{
    QString path;
    try {
        path = m_alias.isEmpty() ? m_tableName : m_session.tablePath(m_alias, m_tableName);
    } catch (const Error&) {
        return FileState::Gone;
    }
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileState::Gone;
    return QFileInfo(path).absoluteFilePath() == m_table->path() &&
                   st.st_dev == m_table->device() && st.st_ino == m_table->inode()
               ? FileState::InPlace
               : FileState::Replaced;
}

void Cursor::openReplacement()
{
    // Dropping the pending row first keeps close() below from posting it to the old file.
    cancel();
    // A file removed without a successor keeps its rows in view.
    if (fileState() != FileState::Replaced)
        return;
    close();
    open();
}

template <typename F> void Cursor::writeInPlace(F&& write)
{
    try {
        write();
    } catch (const TableReplaced&) {
        openReplacement();
        // The caller still sees TableReplaced, now with the cursor on the new file.
        throw;
    }
}

void Cursor::reopen()
{
    // The same file still in its place: read what changed instead of all of it anew.
    if (isOpen() && fileState() == FileState::InPlace) {
        postPending();
        // Keeps the same Table object; the order field and predicate are rebuilt because the
        // reread index tags and rows may differ, and the first-row move waits for settle().
        m_table->reload();
        m_orderField = m_indexName.isEmpty() ? -1 : m_table->indexTagField(m_indexName);
        rebuildPredicate();
        m_firstPending = true;
        return;
    }
    close();
    open();
}

bool Cursor::refresh()
{
    requireOpen();
    // A file that is gone keeps its rows in view; only writes are refused.
    if (fileState() == FileState::Replaced) {
        // Refused, with the new file opened, when the row was meant for the old one.
        postPending();
        // If the post above throws TableReplaced, writeInPlace has already opened the new file and
        // the exception leaves refresh(); with nothing pending, the new file is opened here.
        openReplacement();
        return true;
    }
    // Gone and InPlace both reread the table already held, so a removed file's rows stay in view.
    postPending();
    m_table->reload();
    settleAfterChange();
    return false;
}

QString Cursor::damageReport() const
{
    return m_table ? m_table->damageReport() : QString();
}

void Cursor::requireOpen() const
{
    if (!isOpen())
        throw Error(QStringLiteral("Cannot perform this operation on a closed table (%1).")
                        .arg(m_tableName));
}

void Cursor::postPending()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // An exception on its way out left the row as far as it got, and a row
    // with a refused value is not the row meant: never store either.
    const bool unfinished = std::uncaught_exceptions() > m_uncaughtAtStart || !m_refused.empty();
    // An append() followed by a move with no field set stores no blank row.
    if (unfinished || (m_state == State::Insert && !m_changed))
        cancel();
    else
        post();
}

template <typename F> void Cursor::changeRow(int field, F&& change)
{
    // On an empty view edit() starts a new row, so the change goes to a fresh buffer.
    edit();
    try {
        change();
    } catch (const TableReplaced&) {
        // A memo for a replaced file: the row is dropped as a post would drop it.
        openReplacement();
        throw;
    } catch (...) {
        // The row stays pending, so later changes still go to it and not to
        // a stored row, but it is stored only once the field is set anew.
        m_refused.insert(field);
        throw;
    }
    // Setting the field again successfully lifts the refusal; m_changed is set only on success, so
    // a refused first value leaves a new row counted as untouched.
    m_refused.erase(field);
    m_changed = true;
}

void Cursor::rebuildPredicate()
{
    m_predicate.reset();
    // The version moves even when the predicate ends up null, so any cached pass is rebuilt.
    ++m_predicateVersion;
    if (m_table && m_filtered && !m_filter.isEmpty())
        m_predicate = std::make_unique<RowPredicate>(m_filter, *m_table, m_caseInsensitive);
}

bool Cursor::visible(std::uint32_t recno) const
{
    return m_table->isVisible(recno, m_predicate.get());
}

// Three shapes: under a filter the cached matched rows; under an index alone a fresh copy of the
// order each call; otherwise no list and rows 1..recordCount, deleted ones skipped as the cursor
// walks.
Cursor::Sequence Cursor::sequence() const
{
    if (m_predicate) {
        const std::shared_ptr<const VisibleRows>& rows = matchedRows();
        return {rows, rows->size()};
    }
    if (m_orderField >= 0) {
        auto rows = std::make_shared<const VisibleRows>(m_table->indexOrder(m_orderField));
        const std::size_t size = rows->size();
        return {std::move(rows), size};
    }
    return {nullptr, m_table->recordCount()};
}

const Cursor::Matches& Cursor::matches() const
{
    // The pass is redone only when the table changed or the predicate was rebuilt; otherwise the
    // bit set and count from the last pass are reused.
    if (!m_matches || m_matches->tableVersion != m_table->changeCount() ||
        m_matches->predicateVersion != m_predicateVersion) {
        Matches pass;
        pass.tableVersion = m_table->changeCount();
        pass.predicateVersion = m_predicateVersion;
        auto bits = std::make_shared<std::vector<std::uint64_t>>();
        pass.count = m_table->markVisible(m_predicate.get(), *bits);
        pass.bits = std::move(bits);
        m_matches = std::move(pass);
    }
    return *m_matches;
}

bool Cursor::filterPassWaits() const
{
    requireOpen();
    // A pass that is already current answers at once, so it cannot wait.
    if (!m_predicate || (m_matches && m_matches->tableVersion == m_table->changeCount() &&
                         m_matches->predicateVersion == m_predicateVersion))
        return false;
    return m_table->searchPassWaits(*m_predicate);
}

bool Cursor::filterWouldWait(const Filter& filter) const
{
    requireOpen();
    if (filter.isEmpty())
        return false;
    // A throwaway predicate: the cursor's own filter and cache are untouched.
    const RowPredicate predicate(filter, *m_table, m_caseInsensitive);
    return m_table->searchPassWaits(predicate);
}

std::optional<double> Cursor::searchBuildProgress() const
{
    const SearchColumns* search = m_table ? m_table->searchColumns() : nullptr;
    return search ? search->buildProgress() : std::nullopt;
}

std::optional<double> Cursor::orderLoadProgress() const
{
    if (!m_table || m_orderField < 0 || !m_table->pendingOrderFirst(m_orderField))
        return std::nullopt;
    return m_table->indexLoadProgress();
}

const std::shared_ptr<const VisibleRows>& Cursor::matchedRows() const
{
    const Matches& pass = matches();
    // Rows cached for another order field are rebuilt from the same bits, without a new pass over
    // the table.
    if (pass.rows && pass.orderField == m_orderField)
        return pass.rows;
    KeyOrder::Rows order;
    if (m_orderField >= 0) {
        order = m_table->indexOrder(m_orderField);
        // Every live row passed: the order itself is the list.
        if (order->size() == pass.count) {
            m_matches->orderField = m_orderField;
            m_matches->rows = std::make_shared<const VisibleRows>(std::move(order));
            return m_matches->rows;
        }
    }
    // The order is walked, not the rows: their pass already happened; and
    // only as far as the rows are read.
    m_matches->orderField = m_orderField;
    m_matches->rows = std::make_shared<const VisibleRows>(std::move(order), pass.bits, pass.count);
    return m_matches->rows;
}

KeyOrder::Rows Cursor::visibleRows() const
{
    requireOpen();
    // Without a filter the index order already lists exactly the visible rows.
    if (!m_predicate && m_orderField >= 0)
        return m_table->indexOrder(m_orderField);
    return matchedRows()->all();
}

std::shared_ptr<const VisibleRows> Cursor::visibleRowList() const
{
    requireOpen();
    if (!m_predicate && m_orderField >= 0)
        return std::make_shared<const VisibleRows>(m_table->indexOrder(m_orderField));
    return matchedRows();
}

std::size_t Cursor::positionOf(const Sequence& seq, std::uint32_t recno) const
{
    // Fast path: the position from the last move still holds this row.
    if (m_position < seq.size && seq.at(m_position) == recno)
        return m_position;
    // A row another cursor's refresh took away counts as past the end.
    if (recno > m_table->recordCount())
        return seq.size;
    if (!seq.rows)
        return recno - 1;
    if (m_predicate && m_orderField < 0)
        return seq.rows->rankInRecordOrder(recno);
    // Ordered rows are found by key, giving where the row would stand even when it is not listed.
    return m_table->lowerBound(*seq.rows->all(), m_orderField, recno);
}

std::size_t Cursor::findForward(const Sequence& seq, std::size_t from) const
{
    // A list holds visible rows only: other programs' changes show after a refresh.
    if (seq.rows)
        return from < seq.size ? from : npos;
    for (std::size_t p = from; p < seq.size; ++p)
        if (visible(seq.at(p)))
            return p;
    return npos;
}

std::size_t Cursor::findBackward(const Sequence& seq, std::size_t from) const
{
    if (seq.size == 0 || from == npos)
        return npos;
    if (seq.rows)
        return std::min(from, seq.size - 1);
    // Counting p down from min+1 visits min..0 without unsigned wrap below zero.
    for (std::size_t p = std::min(from, seq.size - 1) + 1; p-- > 0;)
        if (visible(seq.at(p)))
            return p;
    return npos;
}

void Cursor::place(const Sequence& seq, std::size_t p) const
{
    m_position = p;
    // npos leaves no current row and an empty copy.
    m_recno = p == npos ? 0 : seq.at(p);
    m_row = m_recno == 0 ? QByteArray() : m_table->record(m_recno);
    m_rowVersion = m_table->changeCount();
}

void Cursor::settle() const
{
    if (m_firstPending && m_table) {
        m_firstPending = false;
        moveFirst();
    }
}

void Cursor::moveFirst() const
{
    // In an order the index is still reading: its first row, from the index.
    if (!m_predicate && m_orderField >= 0)
        if (const std::optional<std::uint32_t> first = m_table->pendingOrderFirst(m_orderField)) {
            m_position = 0;
            m_recno = *first;
            m_row = m_table->record(m_recno);
            m_rowVersion = m_table->changeCount();
            m_bof = true;
            m_eof = false;
            return;
        }
    const Sequence seq = sequence();
    const std::size_t p = findForward(seq, 0);
    place(seq, p);
    m_bof = true;
    m_eof = p == npos;
}

const char* Cursor::currentRecord() const
{
    // A pending row reads from its buffer, so reads see values not yet posted.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.constData();
    settle();
    // nullptr when there is no row or a reload left fewer records than recno.
    if (m_recno == 0 || m_recno > m_table->recordCount())
        return nullptr;
    // A post of this process (or a refresh) since the copy was taken shows at once.
    if (m_rowVersion != m_table->changeCount()) {
        m_row = m_table->record(m_recno);
        m_rowVersion = m_table->changeCount();
    }
    return m_row.constData();
}

std::uint32_t Cursor::recNo() const
{
    settle();
    return m_recno;
}

bool Cursor::bof() const
{
    settle();
    return m_bof;
}

bool Cursor::eof() const
{
    settle();
    return m_eof;
}

void Cursor::first()
{
    requireOpen();
    postPending();
    // The move happens now, so a deferred first-row move is dropped.
    m_firstPending = false;
    moveFirst();
}

void Cursor::last()
{
    requireOpen();
    postPending();
    m_firstPending = false;
    const Sequence seq = sequence();
    const std::size_t p = seq.size == 0 ? npos : findBackward(seq, seq.size - 1);
    place(seq, p);
    // Last sets Eof even though it stands on a row; Bof is set only when the view is empty.
    m_eof = true;
    m_bof = p == npos;
}

void Cursor::next()
{
    requireOpen();
    postPending();
    settle();
    const Sequence seq = sequence();
    std::size_t from = 0;
    if (m_recno != 0) {
        from = positionOf(seq, m_recno);
        // Step past the current row only when it is really at that position. Example: current
        // recno 7 filtered out, seq [3,5,9]: positionOf gives 2, seq.at(2) is 9, so from stays 2
        // and next lands on 9.
        if (from < seq.size && seq.at(from) == m_recno)
            ++from;
    }
    const std::size_t p = findForward(seq, from);
    if (p == npos) {
        m_eof = true;
        // On no further row the cursor stays put; Bof also holds when there was no current row.
        m_bof = m_recno == 0;
        return;
    }
    place(seq, p);
    m_bof = m_eof = false;
}

void Cursor::prior()
{
    requireOpen();
    postPending();
    settle();
    const Sequence seq = sequence();
    const std::size_t here = m_recno == 0 ? npos : positionOf(seq, m_recno);
    const std::size_t p =
        here == 0 ? npos : findBackward(seq, here == npos ? seq.size - 1 : here - 1);
    if (p == npos) {
        m_bof = true;
        m_eof = m_recno == 0;
        return;
    }
    place(seq, p);
    m_bof = m_eof = false;
}

// Returns the steps actually taken: asking for 3 with two rows ahead gives 2, the third next()
// hitting Eof.
int Cursor::moveBy(int n)
{
    int moved = 0;
    while (moved < n) {
        next();
        if (m_eof)
            return moved;
        ++moved;
    }
    while (moved > n) {
        prior();
        if (m_bof)
            return moved;
        --moved;
    }
    return moved;
}

std::uint32_t Cursor::recordCount() const
{
    requireOpen();
    if (m_predicate)
        return matches().count;
    if (m_orderField >= 0) {
        // While the order is still loading its size is known early, so the count need not wait for
        // the whole order.
        if (const std::optional<std::uint32_t> size = m_table->pendingOrderSize(m_orderField))
            return *size;
        return std::uint32_t(m_table->indexOrder(m_orderField)->size());
    }
    return m_table->liveRowCount();
}

void Cursor::gotoBookmark(const Bookmark& bookmark)
{
    requireOpen();
    postPending();
    // Only existence is checked: the row becomes current even where the filter or order would not
    // list it, and m_position is cleared so the next move finds its place through positionOf.
    if (!bookmark.isValid() || bookmark.recno > m_table->recordCount() ||
        m_table->isDeleted(bookmark.recno))
        throw NotFound(
            QStringLiteral("The remembered row of %1 no longer exists.").arg(m_table->fileName()));
    m_firstPending = false;
    m_position = npos;
    m_recno = bookmark.recno;
    m_row = m_table->record(m_recno);
    m_rowVersion = m_table->changeCount();
    m_bof = m_eof = false;
}

int Cursor::fieldCount() const
{
    return int(fieldDefs().size());
}

const FieldDefs& Cursor::fieldDefs() const
{
    requireOpen();
    return m_table->fields();
}

bool Cursor::hasField(const QString& name) const
{
    requireOpen();
    return m_table->fieldIndex(name) >= 0;
}

QString Cursor::fieldText(const QString& name) const
{
    requireOpen();
    return fieldText(m_table->requireField(name));
}

QString Cursor::fieldText(int field) const
{
    requireOpen();
    const char* record = currentRecord();
    // No current row reads as an empty string.
    return record ? m_table->fieldText(record, field) : QString();
}

void Cursor::setFieldText(const QString& name, const QString& text)
{
    requireOpen();
    setFieldText(m_table->requireField(name), text);
}

void Cursor::setFieldText(int field, const QString& text)
{
    // No requireOpen here: edit() inside changeRow checks it.
    changeRow(field, [&] { m_table->putFieldText(m_buffer, field, text, pendingRow()); });
}

void Cursor::checkFieldText(int field, const QString& text) const
{
    requireOpen();
    m_table->checkFieldText(field, text, pendingRow());
}

std::uint32_t Cursor::pendingRow() const
{
    // recNo() settles first, so a deferred first-row move lands before the row is named.
    return m_state == State::Insert ? 0 : recNo();
}

QByteArray Cursor::fieldBytes(const QString& name) const
{
    requireOpen();
    const char* record = currentRecord();
    const int field = m_table->requireField(name);
    return record ? m_table->fieldBytes(record, field) : QByteArray();
}

void Cursor::setFieldBytes(const QString& name, const QByteArray& bytes)
{
    requireOpen();
    const int field = m_table->requireField(name);
    changeRow(field, [&] { m_table->putFieldBytes(m_buffer, field, bytes); });
}

QByteArray Cursor::blobBytes(const QString& name) const
{
    requireOpen();
    const char* record = currentRecord();
    const int field = m_table->requireField(name);
    return record ? m_table->blobBytes(record, field) : QByteArray();
}

void Cursor::setBlobBytes(const QString& name, const QByteArray& bytes)
{
    requireOpen();
    const int field = m_table->requireField(name);
    changeRow(field, [&] { m_table->putBlobBytes(m_buffer, field, bytes, pendingRow()); });
}

void Cursor::edit()
{
    requireOpen();
    // A row already pending is kept, not recopied, so its changes survive.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    settle();
    if (m_recno == 0) {
        append();
        return;
    }
    const char* record = currentRecord();
    if (!record)
        throw Error(
            QStringLiteral("The current row of %1 no longer exists.").arg(m_table->fileName()));
    // The buffer is a full-length copy of the row, independent of m_row.
    m_buffer = QByteArray(record, m_table->recordLength());
    m_state = State::Edit;
    m_changed = false;
}

void Cursor::append()
{
    requireOpen();
    // A row already pending is ended first, as a move would end it.
    postPending();
    m_buffer = m_table->blankRecord();
    m_state = State::Insert;
    m_changed = false;
}

void Cursor::insert()
{
    append();
}

void Cursor::post()
{
    requireOpen();
    if (!m_refused.empty() && (m_state == State::Edit || m_state == State::Insert)) {
        // m_refused is ordered, so the lowest refused field index is named; the row is cancelled
        // before the throw.
        const QString field = m_table->fields()[std::size_t(*m_refused.begin())].name;
        cancel();
        throw Error(QStringLiteral("The row was not stored in %1: the value for %2 was refused.")
                        .arg(m_table->fileName(), field));
    }
    if (m_state == State::Edit) {
        writeInPlace([&] { m_table->writeRecord(m_recno, m_buffer); });
    } else if (m_state == State::Insert) {
        writeInPlace([&] { m_recno = m_table->appendRecord(m_buffer); });
        m_firstPending = false;
        // The new row's place in the order is unknown, so the next move finds it through
        // positionOf.
        m_position = npos;
    } else {
        return;
    }
    // The posted buffer becomes the current copy, so no reread is needed.
    m_row = m_buffer;
    m_rowVersion = m_table->changeCount();
    m_state = State::Browse;
    m_buffer.clear();
    m_refused.clear();
    m_bof = m_eof = false;
}

void Cursor::cancel()
{
    // Inactive stays Inactive; only a pending state returns to Browse.
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
    m_refused.clear();
}

void Cursor::deleteRecord()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    settle();
    if (m_recno == 0)
        throw Error(QStringLiteral("There is no row to delete in %1.").arg(m_table->fileName()));
    const std::uint32_t gone = m_recno;
    writeInPlace([&] { m_table->setDeleted(gone, true); });
    // The order changed with the row: find its place again.
    const Sequence seq = sequence();
    // Example in natural order with four rows, deleting row 4: at is 3, findForward skips the
    // deleted row and finds none, and findBackward from 2 lands on row 3.
    const std::size_t at = positionOf(seq, gone);
    std::size_t p = findForward(seq, at);
    if (p == npos)
        p = at == 0 ? npos : findBackward(seq, at - 1);
    place(seq, p);
    m_bof = m_eof = p == npos;
}

void Cursor::settleAfterChange()
{
    // A pending first-row move will place the cursor anyway.
    if (m_firstPending)
        return;
    const std::uint32_t n = m_table->recordCount();
    if (m_recno != 0 && m_recno <= n && !m_table->isDeleted(m_recno)) {
        m_bof = m_eof = false;
        return;
    }
    const Sequence seq = sequence();
    std::size_t p = npos;
    if (m_recno != 0 && m_recno <= n) {
        const std::size_t here = positionOf(seq, m_recno);
        p = findForward(seq, here);
        if (p == npos && here > 0)
            p = findBackward(seq, here - 1);
    } else if (seq.size > 0) {
        // The current row is past the new end, or there was none: move to the last row.
        p = findBackward(seq, seq.size - 1);
    }
    place(seq, p);
    m_bof = m_eof = p == npos;
}

void Cursor::setFilter(const Filter& filter)
{
    m_filter = filter;
    // Only a filter in force moves the cursor; a filter changed while off does not.
    refilter(m_filtered);
}

void Cursor::setFiltered(bool on)
{
    m_filtered = on;
    // Switching on or off always moves to the first row.
    refilter(true);
}

void Cursor::setCaseInsensitive(bool on)
{
    m_caseInsensitive = on;
    refilter(m_filtered);
}

void Cursor::refilter(bool moveToFirst)
{
    // While closed only the properties are kept; open() builds the predicate.
    if (!isOpen())
        return;
    postPending();
    rebuildPredicate();
    if (moveToFirst)
        m_firstPending = true;
}

} // namespace kelvo::dbase
