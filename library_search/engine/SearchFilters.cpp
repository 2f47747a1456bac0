/*
 * Builds the three filters of the search form out of dbase::Filter pieces: one for a letter, one
 * for a type and one for the search text. The letter filter adds the type filter unless the type
 * text is "All".
 */
#include "library_search/engine/SearchFilters.h"

namespace kelvo {
namespace {

const QString kArtist = QStringLiteral("ARTIST");
const QString kTitle = QStringLiteral("TITLE");
const QString kType = QStringLiteral("TYPE");

} // namespace

dbase::Filter letterFilter(QChar letter, SearchField field, const QString& typeText)
{
    using dbase::Filter;
    // The double group gives the doubled parentheses of "((ARTIST='A*'))".
    const Filter letterPart = Filter::group(Filter::group(
        Filter::beginsWith(field == SearchField::Artist ? kArtist : kTitle, QString(letter))));
    if (typeText == QLatin1String(kAllTypes))
        return letterPart;
    // The type part comes first and is joined with "AND", as in "(TYPE='Music') AND
    // ((ARTIST='A*'))".
    return Filter::both(typeFilter(typeText), letterPart, QStringLiteral("AND"));
}

dbase::Filter typeFilter(const QString& typeText)
{
    // The type is the constant itself: "Mus*" takes every type beginning with "Mus".
    return dbase::Filter::group(dbase::Filter::compare(kType, typeText));
}

dbase::Filter textFilter(const QString& text)
{
    using dbase::Filter;
    // The two halves are joined with a lower-case "or".
    return Filter::either(Filter::group(Filter::beginsWith(kArtist, text)),
                          Filter::group(Filter::beginsWith(kTitle, text)), QStringLiteral("or"));
}

} // namespace kelvo
