#include "platform/dbase/Cursor.h"

#include "platform/dbase/Errors.h"
#include "platform/dbase/IndexKey.h"

#include <algorithm>

namespace kelvo::dbase {

Cursor::Cursor(Session& session, QString alias, QString tableName)
    : m_session(session), m_alias(std::move(alias)), m_tableName(std::move(tableName))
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

void Cursor::open()
{
    if (isOpen())
        return;
    const QString path =
        m_alias.isEmpty() ? m_tableName : m_session.tablePath(m_alias, m_tableName);
    auto table = m_session.openTable(path, m_exclusive ? OpenMode::Exclusive : OpenMode::Shared);
    const int orderField = m_indexName.isEmpty() ? -1 : table->indexTagField(m_indexName);
    m_table = std::move(table);
    m_orderField = orderField;
    try {
        rebuildPredicate();
    } catch (...) {
        m_table.reset();
        throw;
    }
    m_state = State::Browse;
    first();
}

void Cursor::close()
{
    if (!isOpen())
        return;
    postPending();
    m_predicate.reset();
    m_table.reset();
    m_state = State::Inactive;
    m_recno = 0;
    m_bof = m_eof = true;
}

void Cursor::reopen()
{
    close();
    open();
}

void Cursor::refresh()
{
    requireOpen();
    postPending();
    m_table->reload();
    settleAfterChange();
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
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void Cursor::rebuildPredicate()
{
    m_predicate.reset();
    if (m_table && m_filtered && !m_filter.isEmpty())
        m_predicate = std::make_unique<RowPredicate>(m_filter, *m_table, m_caseInsensitive);
}

bool Cursor::visible(std::uint32_t recno) const
{
    const char* record = m_table->recordData(recno);
    return *record != kDeletedFlag && (!m_predicate || m_predicate->matches(record));
}

const std::vector<std::uint32_t>* Cursor::order() const
{
    return m_orderField < 0 ? nullptr : &m_table->indexOrder(m_orderField);
}

std::size_t Cursor::rowsInOrder() const
{
    return m_table->recordCount();
}

std::uint32_t Cursor::rowAt(std::size_t position) const
{
    const auto* rows = order();
    return rows ? (*rows)[position] : std::uint32_t(position + 1);
}

std::size_t Cursor::positionOf(std::uint32_t recno) const
{
    // A row another cursor's refresh took away counts as past the end.
    if (recno > m_table->recordCount())
        return rowsInOrder();
    const auto* rows = order();
    if (!rows)
        return recno - 1;
    const int offset = m_table->fieldOffset(m_orderField);
    const auto length = std::size_t(m_table->fields()[std::size_t(m_orderField)].length);
    const char* key = m_table->recordData(recno) + offset;
    const auto it =
        std::lower_bound(rows->begin(), rows->end(), recno, [&](std::uint32_t row, std::uint32_t) {
            return indexKeyLess(m_table->recordData(row) + offset, row, key, recno, length);
        });
    return std::size_t(it - rows->begin());
}

std::size_t Cursor::findForward(std::size_t from) const
{
    const std::size_t n = rowsInOrder();
    for (std::size_t p = from; p < n; ++p)
        if (visible(rowAt(p)))
            return p;
    return npos;
}

std::size_t Cursor::findBackward(std::size_t from) const
{
    const std::size_t n = rowsInOrder();
    if (n == 0 || from == npos)
        return npos;
    for (std::size_t p = std::min(from, n - 1) + 1; p-- > 0;)
        if (visible(rowAt(p)))
            return p;
    return npos;
}

const char* Cursor::currentRecord() const
{
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.constData();
    return m_recno == 0 || m_recno > m_table->recordCount() ? nullptr
                                                            : m_table->recordData(m_recno);
}

void Cursor::first()
{
    requireOpen();
    postPending();
    const std::size_t p = findForward(0);
    m_recno = p == npos ? 0 : rowAt(p);
    m_bof = true;
    m_eof = p == npos;
}

void Cursor::last()
{
    requireOpen();
    postPending();
    const std::size_t p = findBackward(rowsInOrder() - 1);
    m_recno = p == npos ? 0 : rowAt(p);
    m_eof = true;
    m_bof = p == npos;
}

void Cursor::next()
{
    requireOpen();
    postPending();
    const std::size_t p = findForward(m_recno == 0 ? 0 : positionOf(m_recno) + 1);
    if (p == npos) {
        m_eof = true;
        m_bof = m_recno == 0;
        return;
    }
    m_recno = rowAt(p);
    m_bof = m_eof = false;
}

void Cursor::prior()
{
    requireOpen();
    postPending();
    const std::size_t here = m_recno == 0 ? npos : positionOf(m_recno);
    const std::size_t p =
        here == 0 ? npos : findBackward(here == npos ? rowsInOrder() - 1 : here - 1);
    if (p == npos) {
        m_bof = true;
        m_eof = m_recno == 0;
        return;
    }
    m_recno = rowAt(p);
    m_bof = m_eof = false;
}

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
    const std::uint32_t n = m_table->recordCount();
    if (n == 0)
        return 0;
    const char* row = m_table->recordData(1);
    const auto length = std::size_t(m_table->recordLength());
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i, row += length)
        if (*row != kDeletedFlag && (!m_predicate || m_predicate->matches(row)))
            ++count;
    return count;
}

void Cursor::gotoBookmark(const Bookmark& bookmark)
{
    requireOpen();
    postPending();
    if (!bookmark.isValid() || bookmark.recno > m_table->recordCount() ||
        m_table->isDeleted(bookmark.recno))
        throw NotFound(
            QStringLiteral("The remembered row of %1 no longer exists.").arg(m_table->fileName()));
    m_recno = bookmark.recno;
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
    return record ? m_table->fieldText(record, field) : QString();
}

void Cursor::setFieldText(const QString& name, const QString& text)
{
    requireOpen();
    setFieldText(m_table->requireField(name), text);
}

void Cursor::setFieldText(int field, const QString& text)
{
    edit();
    m_table->putFieldText(m_buffer, field, text);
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
    edit();
    m_table->putFieldBytes(m_buffer, field, bytes);
}

void Cursor::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_recno == 0) {
        append();
        return;
    }
    if (m_recno > m_table->recordCount())
        throw Error(
            QStringLiteral("The current row of %1 no longer exists.").arg(m_table->fileName()));
    m_buffer = QByteArray(m_table->recordData(m_recno), m_table->recordLength());
    m_state = State::Edit;
}

void Cursor::append()
{
    requireOpen();
    postPending();
    m_buffer = m_table->blankRecord();
    m_state = State::Insert;
}

void Cursor::insert()
{
    append();
}

void Cursor::post()
{
    requireOpen();
    if (m_state == State::Edit) {
        m_table->writeRecord(m_recno, m_buffer);
    } else if (m_state == State::Insert) {
        m_recno = m_table->appendRecord(m_buffer);
    } else {
        return;
    }
    m_state = State::Browse;
    m_buffer.clear();
    m_bof = m_eof = false;
}

void Cursor::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
}

void Cursor::deleteRecord()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_recno == 0)
        throw Error(QStringLiteral("There is no row to delete in %1.").arg(m_table->fileName()));
    const std::size_t here = positionOf(m_recno);
    m_table->setDeleted(m_recno, true);
    std::size_t p = findForward(here + 1);
    if (p == npos)
        p = here == 0 ? npos : findBackward(here - 1);
    m_recno = p == npos ? 0 : rowAt(p);
    m_bof = m_eof = p == npos;
}

void Cursor::settleAfterChange()
{
    const std::uint32_t n = m_table->recordCount();
    if (m_recno != 0 && m_recno <= n && !m_table->isDeleted(m_recno)) {
        m_bof = m_eof = false;
        return;
    }
    std::size_t p = npos;
    if (m_recno != 0 && m_recno <= n) {
        const std::size_t here = positionOf(m_recno);
        p = findForward(here + 1);
        if (p == npos && here > 0)
            p = findBackward(here - 1);
    } else {
        p = findBackward(rowsInOrder() - 1);
    }
    m_recno = p == npos ? 0 : rowAt(p);
    m_bof = m_eof = p == npos;
}

void Cursor::setFilter(const Filter& filter)
{
    m_filter = filter;
    refilter(m_filtered);
}

void Cursor::setFiltered(bool on)
{
    m_filtered = on;
    refilter(true);
}

void Cursor::setCaseInsensitive(bool on)
{
    m_caseInsensitive = on;
    refilter(m_filtered);
}

void Cursor::refilter(bool moveToFirst)
{
    if (!isOpen())
        return;
    postPending();
    rebuildPredicate();
    if (moveToFirst)
        first();
}

} // namespace kelvo::dbase
