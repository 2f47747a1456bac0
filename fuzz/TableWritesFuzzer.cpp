// Writes to a dBASE table as another program may have left it, damaged or
// not: the first part holds the writes (two bytes each: what, which row),
// then come the .dbf, its .dbt and its .mdx (parts split by the mark). Each
// append, post, delete, pack and reindex either is refused with a message
// and leaves the three files as they were, or is done. At the end the table
// walked by a cursor has the rows a plain reading of the file gives, and
// after a rebuilt index the independent index checker finds it matching.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/tests/mdxcheck/MdxChecker.h"
#include "platform/dbase/tests/mdxcheck/PlainDbf.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

using kelvo::Error;
using kelvo::dbase::Cursor;

const QStringList kNames{QStringLiteral("fuzz.dbf"), QStringLiteral("fuzz.dbt"),
                         QStringLiteral("FUZZ.mdx")};

std::vector<QByteArray> filesNow(const kelvo::fuzz::ScratchFolder& scratch)
{
    std::vector<QByteArray> files;
    for (const QString& name : kNames) {
        QFile file(scratch.path(name));
        files.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)"));
    }
    return files;
}

// Text for every character and memo field: a value each field can hold.
void fillRow(Cursor& cursor, int seed)
{
    const auto& fields = cursor.fieldDefs();
    for (int f = 0; f < int(fields.size()); ++f) {
        const char type = fields[std::size_t(f)].type;
        if (type == 'C' || type == 'M')
            cursor.setFieldText(f, QStringLiteral("W%1").arg(seed).left(
                                       type == 'C' ? fields[std::size_t(f)].length : 64));
    }
}

// One write; returns whether a production index was rebuilt.
bool write(Cursor& cursor, std::uint8_t what, std::uint8_t which)
{
    kelvo::dbase::Table& table = *cursor.table();
    const std::uint32_t rows = table.recordCount();
    const std::uint32_t recno = rows == 0 ? 1 : 1 + which % rows;
    switch (what % 5) {
    case 0:
        cursor.append();
        fillRow(cursor, which);
        cursor.post();
        return false;
    case 1:
        cursor.gotoBookmark({recno});
        fillRow(cursor, which);
        cursor.post();
        return false;
    case 2:
        table.setDeleted(recno, (which & 1) == 0);
        return false;
    case 3:
        table.pack();
        return !table.indexTags().empty();
    default:
        table.reindex();
        return !table.indexTags().empty();
    }
}

// Letters, digits and underscores: a name the index checker and the table
// layer read alike (the table layer drops a blank the checker keeps).
bool plainName(const QByteArray& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The rows a cursor walks are the live rows of a plain reading, in order.
// A header the plain reading finds too odd to read is left to the table
// layer; returns whether the index checker can read the table as it does.
bool checkWalk(const kelvo::fuzz::ScratchFolder& scratch, kelvo::dbase::Session& session)
{
    kelvo::PlainDbf plain;
    QString why;
    if (!plain.load(scratch.path(kNames[0]), why))
        return false;
    std::vector<std::uint32_t> live;
    for (std::uint32_t recno = 1; recno <= plain.recordCount(); ++recno)
        if (!plain.isDeleted(recno))
            live.push_back(recno);
    Cursor cursor(session, QString(), scratch.path(kNames[0]));
    cursor.open();
    std::vector<std::uint32_t> walked;
    for (cursor.first(); !cursor.eof(); cursor.next())
        walked.push_back(cursor.recNo());
    if (walked != live)
        std::abort();
    return std::all_of(plain.fields().begin(), plain.fields().end(),
                       [](const kelvo::PlainDbf::Field& f) { return plainName(f.name); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    static kelvo::ManualClock clock;

    QList<QByteArray> parts = kelvo::fuzz::splitParts(data, size, 4);
    const QByteArray writes = parts.takeFirst().left(32);
    scratch.putParts(kNames, parts);

    kelvo::dbase::Session session(kelvo::dbase::AliasStore(scratch.path(QStringLiteral("a.ini"))),
                                  clock);
    bool indexed = false;
    {
        Cursor cursor(session, QString(), scratch.path(kNames[0]));
        try {
            cursor.open();
        } catch (const Error&) {
            return 0; // a file that is not a table is refused with a message
        }
        for (qsizetype at = 0; at + 1 < writes.size(); at += 2) {
            try {
                cursor.table()->saveIndex();
            } catch (const Error&) {
                // An index that cannot be written is said again by the write.
            }
            const std::vector<QByteArray> before = filesNow(scratch);
            try {
                indexed = write(cursor, std::uint8_t(writes[at]), std::uint8_t(writes[at + 1])) ||
                          indexed;
            } catch (const Error&) {
                cursor.cancel();
                if (filesNow(scratch) != before)
                    std::abort();
            }
        }
        try {
            cursor.close();
        } catch (const Error&) {
            std::abort(); // a close has nothing left to refuse
        }
    }
    // The closed table's index is saved on a thread of its own.
    session.finishIndexSaves();
    bool plainlyRead = false;
    try {
        plainlyRead = checkWalk(scratch, session);
    } catch (const Error&) {
        std::abort(); // the table written here opens again
    }
    // Damage in the rows themselves (a deletion flag neither blank nor
    // star) is the input's, not the index's.
    const QString mdx = scratch.path(kNames[2]);
    if (indexed && plainlyRead && QFile::exists(mdx))
        for (const kelvo::MdxProblem& problem :
             kelvo::checkMdx(mdx, scratch.path(kNames[0])).problems)
            if (problem.kind != kelvo::MdxProblemKind::DataFile)
                std::abort();
    return 0;
}
