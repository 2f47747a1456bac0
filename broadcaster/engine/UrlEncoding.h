#pragma once

#include "platform/core/PercentEncoding.h"

#include <QByteArray>
#include <QString>

namespace kelvo {

// URLEncode comes from platform/core; decoding is the broadcaster's own.
// Each "%" with two characters after it becomes one byte; "+" stays "+"; a
// "%" near the end is copied as it is.
QString URLDecode(const QString& text);
QByteArray URLDecodeBytes(const QByteArray& bytes);

} // namespace kelvo
