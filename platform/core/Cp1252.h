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

} // namespace kelvo::cp1252
