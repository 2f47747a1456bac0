#pragma once

#include <QList>
#include <QString>

namespace kelvo {

// What went wrong, coarse enough for tests to assert on.
enum class MdxProblemKind
{
    File,            // a file is missing, unreadable or too short
    Header,          // the .mdx file header
    TagTable,        // an entry of the tag table
    TagHeader,       // a tag's own header block
    PageStructure,   // page pointers, key counts, tree shape
    Order,           // keys out of the tag's order, separators that lie
    KeyMismatch,     // a key differs from its record's field value
    MissingRecord,   // a live record has no key
    DuplicateRecord, // a record has more than one key
    DeletedRecord,   // a deleted record has a key
    UnknownRecord,   // a key points at no record of the table
    UniqueViolation, // a unique tag holds a key value twice or the wrong record of it
    DataFile,        // the .dbf header or its index flags
};

struct MdxProblem
{
    MdxProblemKind kind;
    QString tag; // empty for problems of the whole file
    QString text;
};

struct MdxTagSummary
{
    QString name;
    QString expression;
    char keyType = 0; // 'C', 'N' or 'D'
    int keyLength = 0;
    bool unique = false;
    bool descending = false;
    qint64 keyCount = 0;
    int depth = 0;     // levels from the root to the leaves; 1 is a lone leaf
    int pageCount = 0; // B-tree blocks reached from the root
};

struct MdxCheckReport
{
    QList<MdxProblem> problems;
    QList<MdxTagSummary> tags;

    bool ok() const { return problems.isEmpty(); }
    int count(MdxProblemKind kind, const QString& tag = {}) const;
    const MdxTagSummary* tagNamed(const QString& name) const;
    // Every problem on its own line, for test failure messages and the command-line tool.
    QString text() const;
};

QString problemKindName(MdxProblemKind kind);

} // namespace kelvo
