#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::cp1252 {

// Stored text of the suite is Windows-1252. The five bytes that code page
// leaves undefined map to U+0081 and friends, as Windows does, so every byte
// survives a round trip.
QString decode(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray encode(const QString& text);

QChar toUnicode(unsigned char byte);
// Returns false when the character has no byte in the code page.
bool fromUnicode(QChar ch, unsigned char& byte);
// Whether the code page has the character: false for those it lacks and for
// the stand-ins of its five undefined bytes (U+0081, U+008D, U+008F, U+0090,
// U+009D), which readers of the code page refuse.
bool defines(QChar ch);

} // namespace kelvo::cp1252
