#include "platform/paradox/ParadoxWriter.h"

#include "platform/core/Error.h"
#include "platform/dbase/CodePage.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/paradox/PxDocument.h"
#include "platform/paradox/PxLib.h"
#include "platform/paradox/StoredValue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace kelvo::paradox {
namespace {

constexpr int kMaxNameLength = 25;

QByteArray encodeText(const QString& text, const Field& field)
{
    const dbase::CodePage& page = dbase::CodePage::windows1252();
    if (page.unstorableAt(text) >= 0)
        throw Error(QStringLiteral("The value \"%1\" of the field %2 holds characters a "
                                   "Paradox table here cannot store.")
                        .arg(text, field.name));
    return page.encode(text);
}

[[noreturn]] void doesNotFit(const QVariant& value, const Field& field)
{
    throw Error(QStringLiteral("The value \"%1\" does not fit the %2 field %3.")
                    .arg(value.toString(), typeName(field.type), field.name));
}

// Text and memo values; bytes keeps the text alive for the library. Text
// given as bytes is a value kept as it was read, and goes back unchanged.
void fillText(pxval_t& out, QByteArray& bytes, const QVariant& value, const Field& field)
{
    if (value.typeId() == QMetaType::QByteArray)
        bytes = value.toByteArray();
    else if (value.typeId() == QMetaType::QString)
        bytes = encodeText(value.toString(), field);
    else
        doesNotFit(value, field);
    if (field.type == FieldType::Alpha && bytes.size() > field.length)
        doesNotFit(value, field);
    if (bytes.contains('\0'))
        doesNotFit(value, field);
    out.value.str.val = bytes.data();
    out.value.str.len = int(bytes.size());
    if (bytes.isEmpty())
        out.isnull = 1;
}

long integerValue(const QVariant& value, const Field& field)
{
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    const qlonglong limit = field.type == FieldType::Short ? 32767 : 2147483647;
    if (!ok || n > limit || n < -limit || value.typeId() == QMetaType::Double ||
        value.typeId() == QMetaType::QString)
        doesNotFit(value, field);
    return long(n);
}

double numberValue(const QVariant& value, const Field& field)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d) || value.typeId() == QMetaType::QString)
        doesNotFit(value, field);
    return d;
}

// Dates, times of day and timestamps.
void fillMoment(pxval_t& out, const QVariant& value, const Field& field)
{
    switch (field.type) {
    case FieldType::Date:
        if (value.typeId() != QMetaType::QDate || !value.toDate().isValid() ||
            stored::dayNumber(value.toDate()) < 1)
            doesNotFit(value, field);
        out.value.lval = long(stored::dayNumber(value.toDate()));
        return;
    case FieldType::Time:
        if (value.typeId() != QMetaType::QTime || !value.toTime().isValid())
            doesNotFit(value, field);
        out.value.lval = value.toTime().msecsSinceStartOfDay();
        return;
    case FieldType::Timestamp:
        if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid() ||
            stored::dayNumber(value.toDateTime().date()) < 1)
            doesNotFit(value, field);
        out.value.dval = stored::timestampMs(value.toDateTime());
        return;
    default:
        doesNotFit(value, field);
    }
}

// One value in the form the library takes; bytes keeps text and blobs alive.
void fill(pxval_t& out, QByteArray& bytes, const QVariant& value, const Field& field)
{
    out.type = int(field.type);
    if (!value.isValid() || value.isNull()) {
        out.isnull = 1;
        return;
    }
    switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
        fillText(out, bytes, value, field);
        return;
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        out.value.lval = integerValue(value, field);
        return;
    case FieldType::Currency:
    case FieldType::Number:
        out.value.dval = numberValue(value, field);
        return;
    case FieldType::Logical:
        if (value.typeId() != QMetaType::Bool)
            doesNotFit(value, field);
        out.value.lval = value.toBool() ? 1 : 0;
        return;
    default:
        fillMoment(out, value, field);
    }
}

QString tempBeside(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2.%3")
                                           .arg(info.completeBaseName())
                                           .arg(QCoreApplication::applicationPid())
                                           .arg(suffix));
}

} // namespace

bool ParadoxWriter::canWrite(FieldType type)
{
    switch (type) {
    case FieldType::Alpha:
    case FieldType::Date:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::Currency:
    case FieldType::Number:
    case FieldType::Logical:
    case FieldType::Memo:
    case FieldType::Time:
    case FieldType::Timestamp:
    case FieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

ParadoxWriter::ParadoxWriter(const QString& path, Fields fields)
    : m_path(path), m_tempPath(tempBeside(path, QStringLiteral("db.tmp"))),
      m_tempBlobPath(tempBeside(path, QStringLiteral("mb.tmp"))), m_fields(std::move(fields))
{
    if (m_fields.empty() || m_fields.size() > 255)
        throw Error(QStringLiteral("A Paradox table needs 1 to 255 fields."));
    for (Field& field : m_fields) {
        if (!canWrite(field.type))
            throw Error(QStringLiteral("Paradox tables with %1 fields (%2) cannot be written here.")
                            .arg(typeName(field.type), field.name));
        if (const int fixed = fixedLength(field.type))
            field.length = fixed;
        const bool sizeOk = field.type == FieldType::Alpha
                                ? field.length >= 1 && field.length <= 255
                            : isBlob(field.type) ? field.length >= 11 && field.length <= 250
                                                 : true;
        if (!sizeOk)
            throw Error(QStringLiteral("The field %1 cannot have the size %2.")
                            .arg(field.name)
                            .arg(field.length));
        if (field.name.isEmpty() || field.name.size() > kMaxNameLength)
            throw Error(QStringLiteral("The field name \"%1\" cannot be used in a Paradox table.")
                            .arg(field.name));
        m_hasBlobs = m_hasBlobs || isBlob(field.type);
    }
    // Every name encoded before the library's field list is made: a name
    // refused half way would leave the list to nobody.
    std::vector<QByteArray> names;
    for (const Field& field : m_fields)
        names.push_back(encodeText(field.name, field));
    m_doc = std::make_unique<PxDocument>();
    pxdoc_t* doc = m_doc->get();
    // The library owns the field list from here on and frees it with its allocator.
    auto* list = static_cast<pxfield_t*>(
        doc->malloc(doc, m_fields.size() * sizeof(pxfield_t), "fields of a new table"));
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const QByteArray& name = names[i];
        list[i].px_fname =
            static_cast<char*>(doc->malloc(doc, std::size_t(name.size()) + 1, "name"));
        std::memcpy(list[i].px_fname, name.constData(), std::size_t(name.size()) + 1);
        list[i].px_ftype = char(m_fields[i].type);
        list[i].px_flen = m_fields[i].length;
        list[i].px_fdc = 0;
    }
    QFile::remove(m_tempPath);
    if (PX_create_file(doc, list, int(m_fields.size()), QFile::encodeName(m_tempPath).constData(),
                       pxfFileTypNonIndexDB) < 0)
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(path, m_doc->lastError()));
    m_doc->setOpen();
    PX_set_parameter(doc, "tablename", QFile::encodeName(QFileInfo(path).fileName()).constData());
    if (m_hasBlobs && PX_set_blob_file(doc, QFile::encodeName(m_tempBlobPath).constData()) < 0) {
        discard();
        throw Error(QStringLiteral("Cannot create file %1: %2")
                        .arg(QFileInfo(path).completeBaseName() + QStringLiteral(".MB"),
                             m_doc->lastError()));
    }
}

ParadoxWriter::~ParadoxWriter()
{
    if (!m_committed)
        discard();
}

void ParadoxWriter::discard()
{
    if (m_doc)
        m_doc->close();
    QFile::remove(m_tempPath);
    QFile::remove(m_tempBlobPath);
}

void ParadoxWriter::append(const Row& row)
{
    if (row.size() != m_fields.size())
        throw Error(QStringLiteral("A row of %1 values does not fit a table of %2 fields.")
                        .arg(row.size())
                        .arg(m_fields.size()));
    std::vector<pxval_t> values(m_fields.size());
    std::vector<QByteArray> bytes(m_fields.size());
    std::vector<pxval_t*> pointers;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        std::memset(&values[i], 0, sizeof(pxval_t));
        fill(values[i], bytes[i], row[i], m_fields[i]);
        pointers.push_back(&values[i]);
        if (m_fields[i].type == FieldType::AutoInc && !values[i].isnull)
            m_autoInc = std::max<qint64>(m_autoInc, values[i].value.lval);
    }
    m_doc->clearError();
    if (PX_insert_record(m_doc->get(), pointers.data()) < 0)
        throw Error(QStringLiteral("Row %1 cannot be written to %2: %3")
                        .arg(m_rows + 1)
                        .arg(QFileInfo(m_path).fileName(), m_doc->lastError()));
    ++m_rows;
}

void ParadoxWriter::commit()
{
    // New rows that leave their counter empty go on after the highest one written.
    if (m_doc->get()->px_head->px_autoinc < m_autoInc)
        m_doc->get()->px_head->px_autoinc = int(m_autoInc);
    if (!m_doc->close()) {
        const QString why = m_doc->lastError();
        discard();
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(m_path, why));
    }
    for (const QString& temp : {m_tempPath, m_tempBlobPath}) {
        QFile file(temp);
        if (file.exists() && (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)) {
            discard();
            throw Error(
                QStringLiteral("Cannot create file %1: %2").arg(m_path, file.errorString()));
        }
    }
    const QFileInfo target(m_path);
    const QString oldBlob = blobFileOf(m_path);
    const QString blobPath =
        oldBlob.isEmpty()
            ? target.absoluteDir().filePath(target.completeBaseName() + QStringLiteral(".MB"))
            : oldBlob;
    // No two renames happen at once: a crash between them leaves a table
    // beside the other one's memo file, whose values then fail the reader's
    // size and block checks with a message instead of showing wrong text.
    if (m_hasBlobs && ::rename(QFile::encodeName(m_tempBlobPath).constData(),
                               QFile::encodeName(blobPath).constData()) != 0) {
        discard();
        throw Error(
            QStringLiteral("Cannot create file %1: %2").arg(blobPath, qt_error_string(errno)));
    }
    if (::rename(QFile::encodeName(m_tempPath).constData(),
                 QFile::encodeName(m_path).constData()) != 0) {
        discard();
        throw Error(
            QStringLiteral("Cannot create file %1: %2").arg(m_path, qt_error_string(errno)));
    }
    m_committed = true;
    if (!m_hasBlobs && !oldBlob.isEmpty())
        QFile::remove(oldBlob);
    for (const QString& index : indexFilesOf(m_path))
        QFile::remove(index);
}

} // namespace kelvo::paradox
