// A dBASE table as another program may have left it: the .dbf, its .dbt and
// its .mdx come from one input (parts split by the mark). The table is
// opened the way the programs open it and a cursor walks it in every order
// it offers, reading every field of every row. Every order the cursor
// accepts walks the rows of the natural order, each once, and backwards
// the same rows in reverse.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using kelvo::Error;
using kelvo::dbase::Cursor;

void readRow(const Cursor& cursor)
{
    for (int field = 0; field < cursor.fieldCount(); ++field) {
        try {
            cursor.fieldText(field);
        } catch (const Error&) {
            // A memo the .dbt cannot give is reported to the user; the walk goes on.
        }
    }
}

// Every field is read once, in natural order; the other orders only move.
// The rows met, in order.
std::vector<std::uint32_t> walk(Cursor& cursor, bool readFields)
{
    std::vector<std::uint32_t> rows;
    for (cursor.first(); !cursor.eof(); cursor.next()) {
        rows.push_back(cursor.recNo());
        if (readFields)
            readRow(cursor);
    }
    std::vector<std::uint32_t> back;
    for (cursor.last(); !cursor.bof(); cursor.prior())
        back.push_back(cursor.recNo());
    if (!std::equal(rows.rbegin(), rows.rend(), back.begin(), back.end()))
        std::abort();
    return rows;
}

// The tags of the production index, or the character fields a table without
// one can be ordered by.
QStringList orders(const Cursor& cursor)
{
    QStringList names;
    for (const auto& tag : cursor.table()->indexTags())
        names << tag.name;
    if (names.isEmpty())
        for (const auto& field : cursor.fieldDefs())
            if (field.type == 'C')
                names << field.name;
    return names;
}

// The library search filters rows by the start of a character field.
void walkFiltered(Cursor& cursor)
{
    for (const auto& field : cursor.fieldDefs()) {
        if (field.type != 'C')
            continue;
        cursor.setCaseInsensitive(true);
        cursor.setFilter(kelvo::dbase::Filter::beginsWith(field.name, QStringLiteral("a")));
        cursor.setFiltered(true);
        walk(cursor, false);
        cursor.recordCount();
        return;
    }
}

void walkEveryOrder(Cursor& cursor)
{
    const std::vector<std::uint32_t> natural = walk(cursor, true);
    for (const QString& name : orders(cursor)) {
        std::vector<std::uint32_t> ordered;
        try {
            cursor.setIndexName(name);
            ordered = walk(cursor, false);
        } catch (const Error&) {
            // An index cursors cannot follow is refused with a message.
            continue;
        }
        std::sort(ordered.begin(), ordered.end());
        if (ordered != natural)
            std::abort();
    }
    cursor.setIndexName(QString());
    walkFiltered(cursor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    static kelvo::ManualClock clock;

    const QList<QByteArray> parts = kelvo::fuzz::splitParts(data, size, 3);
    const QStringList names{QStringLiteral("fuzz.dbf"), QStringLiteral("fuzz.dbt"),
                            QStringLiteral("FUZZ.mdx")};
    scratch.putParts(names, parts);

    kelvo::dbase::Session session(kelvo::dbase::AliasStore(scratch.path(QStringLiteral("a.ini"))),
                                  clock);
    Cursor cursor(session, QString(), scratch.path(names[0]));
    try {
        cursor.open();
        walkEveryOrder(cursor);
        cursor.close();
    } catch (const Error&) {
        // A file that is not a table is refused with a message: the sound outcome.
    }
    return 0;
}
