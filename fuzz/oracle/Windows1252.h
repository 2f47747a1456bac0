#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>

namespace kelvo::fuzz::oracle {

// Windows-1252 read from its code chart, apart from the table layer's code
// pages: the answers the fuzzers expect are worked out with it.

// Each byte to its character; the five bytes the chart leaves empty stand
// for the control character of the same number.
QString decodeWindows1252(const QByteArray& bytes);
// Each character to its byte; nullopt when the code page lacks one (the
// control characters the empty places stand for among them).
std::optional<QByteArray> encodeWindows1252(const QString& text);
// The upper-case letter of a character the code page holds both cases of;
// any other character as it is.
QChar upperInWindows1252(QChar c);
QString upperInWindows1252(const QString& text);

} // namespace kelvo::fuzz::oracle
