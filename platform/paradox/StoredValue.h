#pragma once

#include "platform/paradox/ParadoxField.h"

#include <QByteArray>
#include <QDate>
#include <QVariant>
#include <functional>

namespace kelvo::dbase {
class CodePage;
}

namespace kelvo::paradox {

// The bytes a Paradox record keeps for one value. Numbers are big-endian
// with the sign bit flipped so that they sort as bytes; all bytes zero is
// null. Dates count days from 1 January of the year 1 (that day is 1),
// times milliseconds from midnight, timestamps milliseconds from the day
// before 1 January of the year 1.
namespace stored {

// Reads the bytes of a memo or binary value kept in the .MB file: the
// pointer (block offset with the entry index in its low byte) and the size.
using BlobSource = std::function<QByteArray(quint32 pointer, quint32 size, FieldType type)>;

// The value of field in the record bytes at data (field.length bytes).
// Throws kelvo::Error for a memo the .MB file cannot give.
QVariant decode(const char* data, const Field& field, const dbase::CodePage& codePage,
                const BlobSource& blobs);

// The day number of a date and back.
qint64 dayNumber(const QDate& date);
QDate dateOfDay(qint64 day);
// The milliseconds of a timestamp and back.
double timestampMs(const QDateTime& time);
QDateTime timeOfTimestamp(double ms);

} // namespace stored
} // namespace kelvo::paradox
