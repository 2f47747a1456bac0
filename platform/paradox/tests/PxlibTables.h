#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace kelvo::paradox::test {

// Tables made and read by pxlib alone, none of this layer's code between:
// the other side of every check of what the layer reads and writes.
struct PxColumn
{
    const char* name;
    int type; // pxlib's field type number
    int length;
};

// One value as pxlib takes it: text or blob bytes, an integer (also dates
// as day numbers, times in ms, logicals 0/1) or a real; null by default.
struct PxValue
{
    enum class Kind
    {
        Null,
        Bytes,
        Integer,
        Real
    } kind = Kind::Null;
    QByteArray bytes;
    long integer = 0;
    double realValue = 0;

    static PxValue text(const QByteArray& b) { return {Kind::Bytes, b, 0, 0}; }
    static PxValue number(long n) { return {Kind::Integer, {}, n, 0}; }
    static PxValue real(double d) { return {Kind::Real, {}, 0, d}; }
};

// Writes path (and its .MB when a column is a memo or blob); a DOS code
// page other than 0 goes into the header.
void makeTable(const QString& path, const std::vector<PxColumn>& columns,
               const std::vector<std::vector<PxValue>>& rows, int codePage = 0);

// Every row as pxlib reads it, each value as text: alpha bytes as stored
// (Windows-1252 decoded), integers and reals printed, logicals "1"/"0",
// null as "NULL". Memo fields are left out (pxlib cannot open .MB files
// here). Fails the test when pxlib cannot open the table.
std::vector<QStringList> readWithPxlib(const QString& path);
QStringList fieldNamesWithPxlib(const QString& path);

} // namespace kelvo::paradox::test
