#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kelvo {

// The little of a dBASE table the index checker needs, read straight from the
// bytes so that the check never leans on the table layer it is checking.
class PlainDbf
{
public:
    struct Field
    {
        QByteArray name;
        char type = 0;
        int offset = 0; // within the record, after the deletion flag
        int length = 0;
        int decimals = 0;
        bool productionIndexFlag = false;
    };

    // Returns false with a reason when the file cannot be read as a table.
    bool load(const QString& path, QString& error);

    QByteArray baseName() const { return m_baseName; }
    bool productionIndexFlag() const { return m_productionIndexFlag; }
    const QList<Field>& fields() const { return m_fields; }
    const Field* field(const QByteArray& name) const; // case-insensitive
    quint32 recordCount() const { return m_recordCount; }
    // 1-based, as the index stores record numbers.
    bool isDeleted(quint32 recordNumber) const;
    char deletionFlag(quint32 recordNumber) const;
    QByteArray value(quint32 recordNumber, const Field& field) const;

private:
    const char* record(quint32 recordNumber) const;

    QByteArray m_bytes;
    QByteArray m_baseName;
    bool m_productionIndexFlag = false;
    QList<Field> m_fields;
    quint32 m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
};

} // namespace kelvo
