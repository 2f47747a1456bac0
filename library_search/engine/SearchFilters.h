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

// The filters of the search form. An apostrophe typed by the operator matches
// itself. The type is the constant as typed, so a type ending in "*" takes
// every type beginning with the text before it; the search text gets the
// form's own "*" after it, so an asterisk typed into it matches itself.

// "((ARTIST='A*'))", or with a type "(TYPE='Music') AND ((ARTIST='A*'))".
dbase::Filter letterFilter(QChar letter, SearchField field, const QString& typeText);
// "(TYPE='Music')"; "(TYPE='Mus*')" takes Music and Musical.
dbase::Filter typeFilter(const QString& typeText);
// "(ARTIST='it''s*') or (TITLE='it''s*')".
dbase::Filter textFilter(const QString& text);

} // namespace kelvo
