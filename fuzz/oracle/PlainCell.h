#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kelvo::fuzz::oracle {

// The bytes a text takes in a field of a Windows-1252 dBASE table, by the
// rules the table layer promises, worked out apart from it; nullopt for a
// text the field refuses.
// C     the text's bytes, blank-padded; a character the code page lacks, or
//       longer than the field (trailing blanks apart): refused;
// and, white space around the text apart, a text of none stores blanks:
// N, F  a sign, digits and at most one point (a digit at least, no
//       exponent); rounded half away from zero to the field's decimals,
//       right-aligned; wider than the field: refused;
// D     YYYYMMDD naming a real day;
// L     T, F, Y, N or ? in any case, or TRUE, FALSE, YES, NO: the first
//       letter, upper-case.
std::optional<QByteArray> plainCell(char type, int length, int decimals, const QString& text);

} // namespace kelvo::fuzz::oracle
