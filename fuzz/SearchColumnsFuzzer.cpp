// The search column file beside a small library table, damaged: the file
// was built, rows were edited, deleted and appended after it (noted in its
// change ring, some of them brought into it under a newer stamp), and then
// the input's damages hit it, either while no program has it open or while
// one does. Every filter of the search form and the other programs must give
// exactly the rows that the filter rules give for what the operator asked
// for, applied to a plain reading of the table file: before and after
// another program writes the table, and again after every program opened it
// anew.
//
// The input: one byte choosing the moment the file is taken at (its low
// bits), whether the damage comes while a program has it open (bit 4) and
// whether the program that writes holds the file open too (bit 5), then
// damages of four bytes each: kind, offset (u16), argument. The damages
// flip, zero and cut; they never compute a checksum, since the file guards
// against damage, not forgery.
#include "fuzz/ScratchFolder.h"
#include "fuzz/oracle/PlainFilter.h"
#include "fuzz/oracle/Windows1252.h"
#include "library_search/engine/SearchFilters.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/search/SearchColumns.h"
#include "platform/dbase/tests/mdxcheck/PlainDbf.h"
#include "studio_common/AudioItem.h"
#include "studio_common/LibraryTable.h"

#include <QFile>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace kelvo;
using dbase::Cursor;
using dbase::Filter;
using fuzz::oracle::PlainFilter;

// Case, Windows-1252 letters, blanks, apostrophes and stars, empty fields.
const QByteArray kArtists[] = {"ABBA",    "abba",    "Abba ",  "\xc4-ha", "\xe4-ha",
                               "Caf\xe9", "CAF\xc9", "",       " Lead",   "O'Brien",
                               "Star*",   "Band 1",  "band 2", "Zappa"};
const QByteArray kTypes[] = {"Music", "music", "Jingle", "", "New", "MUSIC", "Musical", "Mus*"};
const QByteArray kTitles[] = {"\xdc"
                              "ber",
                              "\xfc"
                              "ber",
                              "B side",
                              "b-side",
                              "",
                              "Star*",
                              "t1",
                              "t12"};

void putRow(Cursor& c, std::uint32_t i)
{
    c.setFieldBytes(QStringLiteral("ARTIST"), kArtists[i % std::size(kArtists)]);
    c.setFieldBytes(QStringLiteral("TITLE"), kTitles[(i / 2) % std::size(kTitles)]);
    c.setFieldBytes(QStringLiteral("TYPE"), kTypes[(i / 3) % std::size(kTypes)]);
    c.setFieldBytes(QStringLiteral("MPNAME"), "Music\\T" + QByteArray::number(i % 9) + ".mp3");
}

// A filter a program sets, and the rows it must give worked out from what
// the operator asked for: a letter, a type, a text, a name.
struct FilterCase
{
    Filter filter;
    PlainFilter expected;
};

std::vector<FilterCase> filterCases()
{
    const QString artist = QStringLiteral("ARTIST");
    const QString title = QStringLiteral("TITLE");
    const QString type = QStringLiteral("TYPE");
    std::vector<FilterCase> cases;
    // The search form's: a letter begins the artist or title; a type is the
    // constant as chosen, so "Mus*" takes every type beginning with "Mus";
    // a search text begins the artist or the title, a star in it itself.
    for (const QChar letter : {u'A', u'\u00c4', u'b', u'*'})
        for (const auto field : {SearchField::Artist, SearchField::Title})
            for (const char* typeText : {kAllTypes, "music", "Mus*"}) {
                const PlainFilter byLetter = PlainFilter::beginsWith(
                    field == SearchField::Artist ? artist : title, QString(letter));
                cases.push_back({letterFilter(letter, field, QString::fromLatin1(typeText)),
                                 typeText == kAllTypes
                                     ? byLetter
                                     : PlainFilter::both(PlainFilter::constant(
                                                             type, QString::fromLatin1(typeText)),
                                                         byLetter)});
            }
    for (const char* typeText : {"Music", "", "New", "Mus*", "*"})
        cases.push_back({typeFilter(QString::fromLatin1(typeText)),
                         PlainFilter::constant(type, QString::fromLatin1(typeText))});
    for (const QString& text : {QStringLiteral("band"), QStringLiteral("O'B"),
                                QStringLiteral("Star*"), QStringLiteral("caf\u00e9")})
        cases.push_back(
            {textFilter(text), PlainFilter::either(PlainFilter::beginsWith(artist, text),
                                                   PlainFilter::beginsWith(title, text))});
    // Exact values, a star in them itself: the library manager's item type
    // and file name, the studios' rotation type, the playlist editor's
    // look-up of an artist and title.
    for (const char* typeText : {"New", "Mus*"})
        cases.push_back({Filter::group(Filter::equals(type, QString::fromLatin1(typeText))),
                         PlainFilter::equal(type, QString::fromLatin1(typeText))});
    for (const char* name : {"MUSIC\\t4.MP3", "Music\\T9.mp3"}) {
        const QString mpname = QStringLiteral("MPNAME");
        cases.push_back({Filter::group(Filter::equals(mpname, QString::fromLatin1(name))),
                         PlainFilter::equal(mpname, QString::fromLatin1(name))});
    }
    const QString star = QStringLiteral("Star*");
    cases.push_back(
        {Filter::both(Filter::group(Filter::equals(artist, star)),
                      Filter::group(Filter::equals(title, star)), QStringLiteral("and")),
         PlainFilter::both(PlainFilter::equal(artist, star), PlainFilter::equal(title, star))});
    return cases;
}

// The table and its file at one moment.
struct Moment
{
    QByteArray table;
    QByteArray columns;
};

struct Library
{
    Library()
        : session(dbase::AliasStore(scratch.path(QStringLiteral("a.ini"))), clock),
          table(scratch.path(QString::fromLatin1(library::kTableName))),
          columns(dbase::SearchColumns::pathFor(table))
    {
        session.createTable(table, audioItemFieldDefs());
        Cursor searched(session, QString(), table);
        searched.setSearchColumns(librarySearchColumns());
        searched.open();
        for (std::uint32_t i = 0; i < 60; ++i) {
            searched.append();
            putRow(searched, i);
            searched.post();
        }
        const auto pass = [&] {
            searched.refresh();
            searched.setFilter(Filter::beginsWith(QStringLiteral("ARTIST"), QStringLiteral("a")));
            searched.setFiltered(true);
            searched.recordCount();
            // A missing file is built on a thread of its own: its result is taken here.
            searched.table()->searchColumns()->waitForBuild();
            searched.setFiltered(false);
        };
        pass();
        take(); // built
        dbase::Session other(dbase::AliasStore(scratch.path(QStringLiteral("b.ini"))), clock);
        Cursor writer(other, QString(), table);
        writer.open();
        for (std::uint32_t n = 0; n < 9; ++n)
            edit(writer, 2 + n * 6, 100 + n);
        take(); // changes noted in the ring only
        pass();
        take(); // the changes in the file under a newer stamp
        for (std::uint32_t n = 0; n < 4; ++n)
            edit(writer, 5 + n * 11, 200 + n);
        writer.append();
        putRow(writer, 300);
        writer.post();
        take(); // and more changes noted since
    }

    // Every third change deletes the row.
    static void edit(Cursor& writer, std::uint32_t recno, std::uint32_t value)
    {
        if (value % 3 == 0) {
            writer.table()->setDeleted(recno, true);
            return;
        }
        writer.gotoBookmark({recno});
        putRow(writer, value);
        writer.post();
    }

    void take() { moments.push_back({readAll(table), readAll(columns)}); }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        return file.readAll();
    }

    fuzz::ScratchFolder scratch;
    ManualClock clock;
    dbase::Session session;
    QString table;
    QString columns;
    std::vector<Moment> moments;
    std::vector<FilterCase> filters = filterCases();
};

void damage(QByteArray& file, const std::uint8_t* d, std::size_t size)
{
    for (std::size_t at = 0; at + 4 <= size && !file.isEmpty(); at += 4) {
        const qsizetype offset = qsizetype(d[at + 1] | d[at + 2] << 8) % file.size();
        const std::uint8_t arg = d[at + 3];
        switch (d[at] % 4) {
        case 0:
            file[offset] = char(file[offset] ^ char(arg));
            break;
        case 1:
        case 2: {
            const qsizetype length = (arg + 1) * (d[at] % 4 == 1 ? 1 : 16);
            file.replace(offset, std::min(length, file.size() - offset),
                         QByteArray(std::min(length, file.size() - offset), '\0'));
            break;
        }
        default:
            file.truncate(offset);
        }
    }
}

// The live rows of a plain reading of the table that the expected rule
// passes, in record order.
std::vector<std::uint32_t> plainAnswer(const PlainDbf& plain, const PlainFilter& rule, bool folded)
{
    std::vector<std::uint32_t> rows;
    for (std::uint32_t recno = 1; recno <= plain.recordCount(); ++recno) {
        const auto fieldText = [&](const QString& name) {
            const PlainDbf::Field* field = plain.field(name.toLatin1());
            if (!field)
                std::abort();
            return fuzz::oracle::decodeWindows1252(plain.value(recno, *field));
        };
        if (!plain.isDeleted(recno) && rule.passes(fieldText, folded))
            rows.push_back(recno);
    }
    return rows;
}

void compare(Library& lib, const std::vector<Cursor*>& cursors)
{
    PlainDbf plain;
    QString why;
    if (!plain.load(lib.table, why))
        std::abort(); // the table itself is never damaged here
    for (Cursor* c : cursors)
        c->refresh();
    for (const bool folded : {true, false}) {
        for (const FilterCase& filter : lib.filters) {
            const std::vector<std::uint32_t> expected = plainAnswer(plain, filter.expected, folded);
            for (Cursor* c : cursors) {
                c->setCaseInsensitive(folded);
                c->setFilter(filter.filter);
                c->setFiltered(true);
                if (*c->visibleRows() != expected || c->recordCount() != expected.size())
                    std::abort();
            }
        }
    }
    for (Cursor* c : cursors)
        c->setFiltered(false);
}

// The file damaged where it lies: a program holding it open keeps its inode.
void damageInPlace(const QString& path, const std::uint8_t* d, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return; // removed by the program that found it wanting
    QByteArray bytes = file.readAll();
    damage(bytes, d, size);
    file.seek(0);
    file.write(bytes);
    file.resize(bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Library lib;
    if (size < 1)
        return 0;
    const Moment& moment = lib.moments[data[0] % lib.moments.size()];
    const bool whileOpen = (data[0] & 0x10) != 0;
    const bool bothHoldIt = (data[0] & 0x20) != 0;
    QByteArray columns = moment.columns;
    if (!whileOpen)
        damage(columns, data + 1, size - 1);
    // In place: the file names the table file it copies by inode.
    lib.scratch.put(QString::fromLatin1(library::kTableName), moment.table);
    QFile::remove(lib.columns);
    lib.scratch.put(lib.columns.section(u'/', -1), columns);

    {
        dbase::Session session(dbase::AliasStore(lib.scratch.path(QStringLiteral("a.ini"))),
                               lib.clock);
        dbase::Session other(dbase::AliasStore(lib.scratch.path(QStringLiteral("b.ini"))),
                             lib.clock);
        Cursor searched(session, QString(), lib.table);
        searched.setSearchColumns(librarySearchColumns());
        searched.open();
        Cursor plain(other, QString(), lib.table);
        if (bothHoldIt)
            plain.setSearchColumns(librarySearchColumns());
        plain.open();
        compare(lib, {&searched, &plain});
        // A damaged file is built anew beside the table; this program's clock
        // does not wait out a lock the build holds for a moment.
        searched.table()->searchColumns()->waitForBuild();
        if (whileOpen) {
            damageInPlace(lib.columns, data + 1, size - 1);
            // The program holding it answers again: a file it finds damaged
            // is built anew on a thread of its own, while the writes below come.
            compare(lib, {&searched});
        }
        // Another program writes the table: its notes go into the damaged file.
        Library::edit(plain, 8, 400);
        Library::edit(plain, 9, 402);
        plain.append();
        putRow(plain, 404);
        plain.post();
        compare(lib, {&searched, &plain});
        searched.table()->searchColumns()->waitForBuild();
        compare(lib, {&searched, &plain});
    }
    // Every program opens the table anew.
    dbase::Session session(dbase::AliasStore(lib.scratch.path(QStringLiteral("a.ini"))), lib.clock);
    Cursor searched(session, QString(), lib.table);
    searched.setSearchColumns(librarySearchColumns());
    searched.open();
    compare(lib, {&searched});
    searched.table()->searchColumns()->waitForBuild();
    compare(lib, {&searched});
    return 0;
}
