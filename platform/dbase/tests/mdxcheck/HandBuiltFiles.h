#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kelvo::test {

// Tables and indexes for the checker's own tests, written byte by byte from
// the published layouts so the checker is never graded by code it shares.

struct HandField
{
    QByteArray name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    bool productionIndexFlag = false;
};

struct HandRecord
{
    QList<QByteArray> values; // stored field text, padded here to the field length
    bool deleted = false;
};

QByteArray handDbf(const QList<HandField>& fields, const QList<HandRecord>& records,
                   bool productionIndexFlag = true);

// One entry of a B-tree page: a record number with its key in a leaf, a
// child page with its separator in an interior page.
struct HandItem
{
    quint32 pointer = 0;
    QByteArray key;
};

// A production index of 1024-byte blocks (two 512-byte pages) after the
// four-page file header.
class HandMdx
{
public:
    struct TagSpec
    {
        QByteArray name;
        QByteArray expression;
        char keyType = 'C';
        int keyLength = 0;
        bool unique = false;
        bool descending = false;
    };

    explicit HandMdx(const QByteArray& dataFileName);

    // Returns the page of the tag's header block.
    quint32 addTag(const TagSpec& spec);
    quint32 addLeaf(const QList<HandItem>& items);
    quint32 addInterior(const QList<HandItem>& items, quint32 lastChild);
    void setRoot(quint32 tagHeaderPage, quint32 rootPage);
    // The file with its page count filled in.
    QByteArray bytes() const;

private:
    quint32 appendBlock();

    QByteArray m_bytes;
    int m_tags = 0;
    int m_itemLength = 0; // of the tag whose pages come next
};

QByteArray charKey(const QByteArray& text, int length);
QByteArray dateKey(double julianDay);
void put16(QByteArray& bytes, qint64 offset, quint16 value);
void put32(QByteArray& bytes, qint64 offset, quint32 value);

} // namespace kelvo::test
