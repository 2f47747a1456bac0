#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// Percent-encoding and decoding of the song-information text and of query strings. Text
// is carried as Windows-1252 bytes, as the studios send it. Every byte other
// than 0-9, A-Z, a-z becomes "%XX" (upper-case hex); no byte becomes "+".
QString URLEncode(const QString& text);
QByteArray URLEncodeBytes(const QByteArray& bytes);

// Each "%" with two characters after it becomes one byte; "+" stays "+"; a
// "%" near the end is copied as it is.
QString URLDecode(const QString& text);
QByteArray URLDecodeBytes(const QByteArray& bytes);

} // namespace kelvo
