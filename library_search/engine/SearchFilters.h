#pragma once

#include "platform/dbase/Filter.h"

#include <QChar>
#include <QString>

namespace kelvo {

// Which field the letter buttons test.
enum class SearchField
{
    Artist,
    Title,
};

// The type combo's text that means "no type".
inline constexpr char kAllTypes[] = "All";

// The filters of the search form. Operator text is always a constant of its
// own: an apostrophe or an asterisk typed into it matches itself, and the
// only begins-with is the one the form adds after the text.

// "((ARTIST='A*'))", or with a type "(TYPE='Music') AND ((ARTIST='A*'))".
dbase::Filter letterFilter(QChar letter, SearchField field, const QString& typeText);
// "(TYPE='Music')".
dbase::Filter typeFilter(const QString& typeText);
// "(ARTIST='it''s*') or (TITLE='it''s*')".
dbase::Filter textFilter(const QString& text);

} // namespace kelvo
