// Writes to a dBASE table as another program may have left it, damaged or
// not: the first part holds the writes (two bytes each: what, which row),
// then come the .dbf, its .dbt and its .mdx (parts split by the mark). Each
// append, post, delete, pack and reindex either is refused with a message
// and leaves the three files as they were, or is done. A model of the rows,
// taken from a plain reading of the file and changed by each write that was
// done as the write's meaning says, must equal a plain reading of the file
// at the end (every byte of every row, a memo's text read plainly from the
// .dbt), the table walked by a cursor has its live rows, and after a
// rebuilt index the independent index checker finds it matching. The
// writes put text, Windows-1252 letters where the table's language driver
// names that code page, numbers at and one place either side of their
// field's limits, memos (with an end mark in some), dates and logicals into
// the fields; the bytes each must take come from the dBASE rules. A value a
// field cannot hold must be refused, and a value it can hold must not be.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "fuzz/oracle/PlainCell.h"
#include "fuzz/oracle/PlainMemo.h"
#include "fuzz/oracle/Windows1252.h"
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
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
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

// The language drivers of the dBASE format that name Windows-1252 (none
// named is the suite's own, the same); other tables get plain ASCII.
bool windows1252Driver(const QString& dbfPath)
{
    QFile file(dbfPath);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(30) : QByteArray();
    if (head.size() < 30)
        return false;
    const auto driver = static_cast<unsigned char>(head[29]);
    return driver == 0x00 || driver == 0x03 || (driver >= 0x57 && driver <= 0x59);
}

// A number for an N or F field of that width and decimals: plain ones, and
// ones at the field's limit, one place short of it and one past it (by a
// digit, by a sign, by rounding up).
QString numberText(int length, int decimals, int pick, bool misfit)
{
    static const char* const kUnfit[] = {"1234567890123", "4e3", "1.2.3"};
    if (misfit)
        return QString::fromLatin1(kUnfit[std::size_t(pick) % std::size(kUnfit)]);
    const int whole = std::max(1, length - (decimals > 0 ? decimals + 1 : 0));
    const QString fraction = decimals > 0 ? u'.' + QString(decimals, u'9') : QString();
    const auto nines = [](int count) {
        return count > 0 ? QString(count, u'9') : QStringLiteral("0");
    };
    const QString numbers[] = {QStringLiteral("12"),
                               QStringLiteral("-3.25"),
                               QStringLiteral(" 0.5 "),
                               QString(),
                               QStringLiteral("+7.005"),
                               QStringLiteral("-0"),
                               QStringLiteral("99"),
                               nines(whole) + fraction,
                               nines(whole + 1) + fraction,
                               nines(whole - 1) + fraction,
                               u'-' + nines(whole - 1) + fraction,
                               u'-' + nines(whole) + fraction,
                               nines(whole) +
                                   (decimals > 0 ? fraction + u'5' : QStringLiteral(".5"))};
    return numbers[std::size_t(pick) % std::size(numbers)];
}

// What a write puts into a field of each type, chosen by the write's row
// byte. One write in eight puts a value that does not fit into one of its
// fields: a character the code page lacks, a number that is none or far too
// wide, a day that does not exist, a word that is no logical.
QString cellText(char type, int length, int decimals, int seed, int field, int fields, bool letters)
{
    const bool misfit = seed % 8 == 7 && field == (seed / 8) % std::max(1, fields);
    const int pick = seed + field;
    if (type == 'C' || type == 'M') {
        static const char16_t* const kLetters[] = {u"\u00c4rger \u00e9t\u00e9 ",
                                                   u"\u0152uvre \u20ac ", u"Stra\u00dfe "};
        QString text = QStringLiteral("W%1").arg(seed);
        // A table of another code page may hold these letters, but none the
        // ideograph, which comes first so that a narrow field keeps it.
        if (misfit)
            text.prepend(letters ? QStringLiteral("\u0141\u00f3d\u017a ")
                                 : QStringLiteral("\u6f22 \u0141\u00f3d\u017a "));
        else if (letters && pick % 4 != 0)
            text.prepend(QString::fromUtf16(kLetters[pick % 3]));
        if (type == 'M' && !misfit && (seed / 3) % 3 == 1)
            text.prepend(QStringLiteral("before\x1A"
                                        "after "));
        return text.left(type == 'C' ? length : 64);
    }
    if (type == 'N' || type == 'F')
        return numberText(length, decimals, pick, misfit);
    const auto choose = [&](std::initializer_list<const char*> fit,
                            std::initializer_list<const char*> unfit) {
        const auto& list = misfit ? unfit : fit;
        return QString::fromLatin1(list.begin()[std::size_t(pick) % list.size()]);
    };
    if (type == 'D')
        return choose({"20240229", "", "19991231"}, {"20230229", "2024-01-01"});
    return choose({"T", "no", "?", "", "Yes"}, {"maybe"});
}

bool written(char type, int length)
{
    return type == 'C' || type == 'M' || type == 'N' || type == 'F' ||
           (type == 'D' && length == 8) || (type == 'L' && length == 1);
}

// Whether each field can hold what a write puts into it (nullopt: nothing
// is promised), worked out before the write.
using Verdicts = std::vector<std::optional<bool>>;

// Puts the values into the pending row. A value refused that its field can
// hold is a finding; any refusal ends the write. memoPut: a memo was stored
// in the memo file on the way.
void fillRow(Cursor& cursor, int seed, bool letters, const Verdicts* verdicts, bool& memoPut)
{
    const auto& fields = cursor.fieldDefs();
    for (int f = 0; f < int(fields.size()); ++f) {
        const auto& def = fields[std::size_t(f)];
        if (!written(def.type, def.length))
            continue;
        const QString text =
            cellText(def.type, def.length, def.decimals, seed, f, int(fields.size()), letters);
        try {
            cursor.setFieldText(f, text);
        } catch (const Error& e) {
            if (verdicts && (*verdicts)[std::size_t(f)] == true) {
                std::fprintf(stderr, "%s refused, which its field holds: %s\n", qPrintable(text),
                             qPrintable(e.text()));
                std::abort();
            }
            throw;
        }
        memoPut = memoPut || (def.type == 'M' && !text.isEmpty());
    }
}

// The rows as the writes done so far leave them, worked out from a plain
// reading of the file before them: each row's bytes (deletion flag first)
// and, per memo field written, the text it must hold.
struct RowModel
{
    struct Row
    {
        QByteArray bytes;
        std::map<int, QByteArray> memos;
    };

    // nullopt when the plain reading cannot read the file: then nothing is
    // expected of the rows.
    static std::optional<RowModel> read(const QString& path, const QString& memoPath)
    {
        RowModel model;
        QString why;
        if (!model.plain.load(path, why))
            return std::nullopt;
        model.letters = windows1252Driver(path);
        model.dbase4 = static_cast<unsigned char>(dbfVersion(path)) == 0x8B;
        model.memoPath = memoPath;
        for (std::uint32_t recno = 1; recno <= model.plain.recordCount(); ++recno) {
            Row row{QByteArray(1, model.plain.deletionFlag(recno)), {}};
            for (const auto& field : model.plain.fields())
                row.bytes += model.plain.value(recno, field);
            model.rows.push_back(row);
        }
        return model;
    }

    // Whether the table layer reads the fields the plain reading does.
    bool sameFields(const Cursor& cursor) const
    {
        if (plain.fields().size() != qsizetype(cursor.fieldDefs().size()))
            return false;
        for (qsizetype f = 0; f < plain.fields().size(); ++f) {
            const auto& def = cursor.fieldDefs()[std::size_t(f)];
            const auto& field = plain.fields()[f];
            if (field.type != def.type || field.length != def.length ||
                field.decimals != def.decimals)
                return false;
        }
        return true;
    }

    QString textOf(int field, int seed) const
    {
        const auto& def = plain.fields()[field];
        return cellText(def.type, def.length, def.decimals, seed, field, int(plain.fields().size()),
                        letters);
    }

    // Whether each field can hold fillRow()'s value by the dBASE rules: a
    // value its type takes; for a memo, text the code page holds, no 0x1A
    // where a dBASE III memo ends, and a block at the memo file's end, as
    // it now is, that the field can name (nothing promised without the file).
    Verdicts holds(int seed) const
    {
        Verdicts verdicts(std::size_t(plain.fields().size()));
        QFile memoFile(memoPath);
        const bool memoThere = memoFile.open(QIODevice::ReadOnly);
        const QByteArray head = memoThere ? memoFile.read(512) : QByteArray();
        qint64 memoSize = memoThere ? memoFile.size() : 0;
        for (int f = 0; f < int(plain.fields().size()); ++f) {
            const auto& field = plain.fields()[f];
            if (!written(field.type, field.length))
                continue;
            const QString text = textOf(f, seed);
            if (field.type != 'M') {
                verdicts[std::size_t(f)] =
                    kelvo::fuzz::oracle::plainCell(field.type, field.length, field.decimals, text)
                        .has_value();
                continue;
            }
            const auto bytes = kelvo::fuzz::oracle::encodeWindows1252(text);
            if (!bytes || (!dbase4 && bytes->contains('\x1A'))) {
                verdicts[std::size_t(f)] = false;
                continue;
            }
            if (!memoThere)
                continue;
            const auto after = kelvo::fuzz::oracle::plainMemoAppend(head, memoSize, dbase4,
                                                                    field.length, bytes->size());
            verdicts[std::size_t(f)] = after.has_value();
            memoSize = after.value_or(memoSize);
        }
        return verdicts;
    }

    // fillRow()'s values as the dBASE rules store them, in a row whose
    // fields can all hold them.
    void fill(Row& row, int seed) const
    {
        for (int f = 0; f < int(plain.fields().size()); ++f) {
            const auto& field = plain.fields()[f];
            if (!written(field.type, field.length))
                continue;
            const QString text = textOf(f, seed);
            const auto bytes = field.type == 'M'
                                   ? kelvo::fuzz::oracle::encodeWindows1252(text)
                                   : kelvo::fuzz::oracle::plainCell(field.type, field.length,
                                                                    field.decimals, text);
            if (!bytes)
                std::abort(); // a value its field cannot hold was stored
            if (field.type == 'M')
                row.memos[f] = *bytes;
            else
                row.bytes.replace(field.offset, field.length, *bytes);
        }
    }

    // The write done as write() makes it, on the row it chooses; verdicts:
    // holds() before it.
    void apply(std::uint8_t what, std::uint8_t which, const Verdicts& verdicts)
    {
        if ((what % 5 == 0 || what % 5 == 1) &&
            std::any_of(verdicts.begin(), verdicts.end(),
                        [](const std::optional<bool>& v) { return v == false; }))
            std::abort(); // a value its field cannot hold was stored
        if (what % 5 == 0) {
            Row added{QByteArray(recordLength(), ' '), {}};
            fill(added, which);
            rows.push_back(added);
            return;
        }
        if (what % 5 == 3) {
            std::erase_if(rows, [](const Row& row) { return row.bytes[0] == '*'; });
            return;
        }
        if (what % 5 == 4)
            return; // a new index changes no row
        if (rows.empty())
            std::abort(); // a write to a row of an empty table was not refused
        Row& chosen = rows[which % rows.size()];
        if (what % 5 == 1)
            fill(chosen, which);
        else
            chosen.bytes[0] = (which & 1) == 0 ? '*' : ' ';
    }

    qsizetype recordLength() const
    {
        qsizetype length = 1;
        for (const auto& field : plain.fields())
            length += field.length;
        return length;
    }

    // The file at the end against the rows expected.
    void check(const kelvo::fuzz::ScratchFolder& scratch, const QStringList& names) const
    {
        kelvo::PlainDbf now;
        QString why;
        if (!now.load(scratch.path(names[0]), why) || now.recordCount() != rows.size())
            std::abort();
        QFile memoFile(scratch.path(names[1]));
        const QByteArray memo = memoFile.open(QIODevice::ReadOnly) ? memoFile.readAll() : "";
        const bool dbase4 = static_cast<unsigned char>(dbfVersion(scratch.path(names[0]))) == 0x8B;
        for (std::uint32_t recno = 1; recno <= now.recordCount(); ++recno) {
            const Row& row = rows[recno - 1];
            if (now.deletionFlag(recno) != row.bytes[0])
                std::abort();
            for (int f = 0; f < int(now.fields().size()); ++f) {
                const auto& field = now.fields()[f];
                const QByteArray value = now.value(recno, field);
                const auto memoText = row.memos.find(f);
                if (memoText == row.memos.end() ? value != row.bytes.mid(field.offset, field.length)
                                                : kelvo::fuzz::oracle::plainMemoText(
                                                      memo, dbase4, value) != memoText->second)
                    std::abort();
            }
        }
    }

    static char dbfVersion(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.read(1).append('\0').at(0) : char(0);
    }

    kelvo::PlainDbf plain;
    std::vector<Row> rows;
    bool letters = false;
    bool dbase4 = false;
    QString memoPath;
};

// One write; returns whether a production index was rebuilt. verdicts:
// what the fields of a row written can hold, when known.
bool write(Cursor& cursor, std::uint8_t what, std::uint8_t which, bool letters,
           const Verdicts* verdicts, bool& memoPut)
{
    kelvo::dbase::Table& table = *cursor.table();
    const std::uint32_t rows = table.recordCount();
    const std::uint32_t recno = rows == 0 ? 1 : 1 + which % rows;
    switch (what % 5) {
    case 0:
        cursor.append();
        fillRow(cursor, which, letters, verdicts, memoPut);
        cursor.post();
        return false;
    case 1:
        cursor.gotoBookmark({recno});
        // A row that cannot be edited is refused here, before any value is.
        cursor.edit();
        fillRow(cursor, which, letters, verdicts, memoPut);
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

// A refused write leaves the files as they were, but for the blocks of the
// memos it stored before its refusal, which no row names: they may follow
// the memo file's old end, and its header then names the next free block
// after them.
bool leftAsTheyWere(const std::vector<QByteArray>& now, const std::vector<QByteArray>& before,
                    bool memoPut)
{
    if (now == before)
        return true;
    if (!memoPut || now[0] != before[0] || now[2] != before[2])
        return false;
    const QByteArray& memo = now[1];
    const QByteArray& was = before[1];
    return memo.size() > was.size() &&
           (was.size() < 4 || memo.mid(4, was.size() - 4) == was.mid(4));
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

// Each write, after an idle index save, either refused with the files as
// they were or done (and done to the model too); returns whether a
// production index was rebuilt.
bool writeAll(Cursor& cursor, const QByteArray& writes, std::optional<RowModel>& model,
              const kelvo::fuzz::ScratchFolder& scratch)
{
    bool indexed = false;
    const bool letters = windows1252Driver(scratch.path(kNames[0]));
    for (qsizetype at = 0; at + 1 < writes.size(); at += 2) {
        try {
            cursor.table()->saveIndex();
        } catch (const Error&) {
            // An index that cannot be written is said again by the write.
        }
        if (model && cursor.table()->recordCount() != model->rows.size())
            std::abort();
        const std::vector<QByteArray> before = filesNow(scratch);
        const auto what = std::uint8_t(writes[at]);
        const auto which = std::uint8_t(writes[at + 1]);
        const Verdicts verdicts = model ? model->holds(which) : Verdicts();
        bool memoPut = false;
        try {
            indexed = write(cursor, what, which, letters, model ? &verdicts : nullptr, memoPut) ||
                      indexed;
            if (model)
                model->apply(what, which, verdicts);
        } catch (const Error&) {
            cursor.cancel();
            if (!leftAsTheyWere(filesNow(scratch), before, memoPut))
                std::abort();
        }
    }
    return indexed;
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
    std::optional<RowModel> model =
        RowModel::read(scratch.path(kNames[0]), scratch.path(kNames[1]));
    {
        Cursor cursor(session, QString(), scratch.path(kNames[0]));
        try {
            cursor.open();
        } catch (const Error&) {
            return 0; // a file that is not a table is refused with a message
        }
        if (model && !model->sameFields(cursor))
            model.reset();
        indexed = writeAll(cursor, writes, model, scratch);
        try {
            cursor.close();
        } catch (const Error&) {
            std::abort(); // a close has nothing left to refuse
        }
    }
    // The closed table's index is saved on a thread of its own.
    session.finishIndexSaves();
    if (model)
        model->check(scratch, kNames);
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
