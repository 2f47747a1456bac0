/*
 * Turns a checker report into labels, counts and text. problemKindName gives each kind a lowercase
 * label. count and tagNamed search the report's lists. text renders one line per problem as the
 * label, an optional bracketed tag, then the message.
 */
#include "platform/dbase/tests/mdxcheck/MdxCheckReport.h"

namespace kelvo {

QString problemKindName(MdxProblemKind kind)
{
    switch (kind) {
    case MdxProblemKind::File:
        return QStringLiteral("file");
    case MdxProblemKind::Header:
        return QStringLiteral("header");
    case MdxProblemKind::TagTable:
        return QStringLiteral("tag table");
    case MdxProblemKind::TagHeader:
        return QStringLiteral("tag header");
    case MdxProblemKind::PageStructure:
        return QStringLiteral("page structure");
    case MdxProblemKind::Order:
        return QStringLiteral("order");
    case MdxProblemKind::KeyMismatch:
        return QStringLiteral("key mismatch");
    case MdxProblemKind::MissingRecord:
        return QStringLiteral("missing record");
    case MdxProblemKind::DuplicateRecord:
        return QStringLiteral("duplicate record");
    case MdxProblemKind::DeletedRecord:
        return QStringLiteral("deleted record");
    case MdxProblemKind::UnknownRecord:
        return QStringLiteral("unknown record");
    case MdxProblemKind::UniqueViolation:
        return QStringLiteral("unique violation");
    case MdxProblemKind::DataFile:
        return QStringLiteral("data file");
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

int MdxCheckReport::count(MdxProblemKind kind, const QString& tag) const
{
    int n = 0;
    for (const MdxProblem& p : problems) {
        // An empty tag counts the kind across every tag, including problems of the whole file.
        if (p.kind == kind && (tag.isEmpty() || p.tag == tag))
            ++n;
    }
    return n;
}

const MdxTagSummary* MdxCheckReport::tagNamed(const QString& name) const
{
    for (const MdxTagSummary& t : tags) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

QString MdxCheckReport::text() const
{
    QString out;
    for (const MdxProblem& p : problems) {
        out += problemKindName(p.kind);
        if (!p.tag.isEmpty())
            out += QStringLiteral(" [%1]").arg(p.tag);
        // For example: "missing record [ARTIST]: live record 3 has no key".
        out += QStringLiteral(": ") + p.text + QLatin1Char('\n');
    }
    return out;
}

} // namespace kelvo
