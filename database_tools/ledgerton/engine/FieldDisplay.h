#pragma once

#include "platform/dbase/FieldDef.h"

#include <QString>

namespace kelvo {

// How the table grid shows and edits a field's stored text: dates as
// "dd/mm/yyyy" and floating numbers with thousands separators and two
// decimals (",0.00") on display; while editing, dates as "dd/mm/yyyy" and
// numbers as stored. Other fields, whole numbers among them, as stored.
namespace fielddisplay {

// wholeNumber: the field holds an integer type of its table (a Paradox
// Short, Long Integer or Autoincrement kept in a numeric field of the copy).
QString displayText(const dbase::FieldDef& field, const QString& stored, bool wholeNumber = false);
QString editText(const dbase::FieldDef& field, const QString& stored);
// The stored form of an edit text: a date typed as dd/mm/yyyy becomes
// YYYYMMDD; other fields pass as typed, for the table to check. Throws
// kelvo::Error for a date that is not one.
QString storedText(const dbase::FieldDef& field, const QString& typed);

} // namespace fielddisplay
} // namespace kelvo
