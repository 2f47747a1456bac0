#pragma once

#include <QString>

namespace kelvo {

// Conversions of the values a statistics document carries. The strict form
// takes a whole decimal number within 32 bits, blanks around it allowed, and
// throws kelvo::Error "'<text>' is not a valid integer value" otherwise.
int StrToInt(const QString& text);
int StrToIntDef(const QString& text, int fallback);
// A decimal number with a point; the fallback when it is none.
double StrToFloatDef(const QString& text, double fallback);

// "MP3", "OGG", "AAC" or "Unknown" for a stream's MIME type; an empty type
// counts as MP3, and letter case does not matter.
QString MimeTypeToFormat(const QString& mimeType);

} // namespace kelvo
