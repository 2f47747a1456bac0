// A dBASE table as another program may have left it: the .dbf, its .dbt and
// its .mdx come from one input (parts split by the mark). The table is
// opened the way the programs open it and a cursor walks it in every order
// it offers, reading every field of every row.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"

#include <QStringList>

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
void walk(Cursor& cursor, bool readFields)
{
    for (cursor.first(); !cursor.eof(); cursor.next())
        if (readFields)
            readRow(cursor);
    for (cursor.last(); !cursor.bof(); cursor.prior())
        cursor.recNo();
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
    walk(cursor, true);
    for (const QString& name : orders(cursor)) {
        try {
            cursor.setIndexName(name);
            walk(cursor, false);
        } catch (const Error&) {
            // An index cursors cannot follow is refused with a message.
        }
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
