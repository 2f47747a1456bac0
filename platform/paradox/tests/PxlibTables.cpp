/*
 * Builds and reads Paradox tables through pxlib alone. makeTable turns PxColumn and PxValue rows
 * into pxlib field and value structs and inserts them one record at a time. readWithPxlib turns
 * every record back into text, and fieldNamesWithPxlib reads only the header. Each function makes
 * its own pxlib document with a silent error handler and deletes it before returning, so no state
 * is shared between calls.
 */
#include "platform/paradox/tests/PxlibTables.h"

#include "platform/core/Cp1252.h"
#include "platform/paradox/PxLib.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <gtest/gtest.h>

namespace kelvo::paradox::test {
namespace {

// Error handler that drops pxlib's messages; a failure shows only through the return codes the
// callers check.
void quiet(pxdoc_t*, int, const char*, void*) {}

} // namespace

void makeTable(const QString& path, const std::vector<PxColumn>& columns,
               const std::vector<std::vector<PxValue>>& rows, int codePage)
{
    pxdoc_t* doc = PX_new3(quiet, nullptr, nullptr, nullptr, nullptr);
    auto* fields = static_cast<pxfield_t*>(malloc(columns.size() * sizeof(pxfield_t)));
    bool blobs = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = strdup(columns[i].name);
        fields[i].px_ftype = char(columns[i].type);
        fields[i].px_flen = columns[i].length;
        fields[i].px_fdc = 0;
        // Any memo or blob column means the table needs a companion .MB file, which is set once
        // the table file exists.
        blobs = blobs || columns[i].type == pxfMemoBLOb || columns[i].type == pxfBLOb;
    }
    QFile::remove(path);
    ASSERT_EQ(PX_create_file(doc, fields, int(columns.size()), QFile::encodeName(path).constData(),
                             pxfFileTypNonIndexDB),
              0);
    if (codePage != 0) {
        // pxlib takes the code page as a float value named codepage.
        ASSERT_EQ(PX_set_value(doc, "codepage", float(codePage)), 0);
    }
    if (blobs) {
        // The blob file sits beside the table with the same base name: dir/T.DB gets dir/T.MB.
        const QString mb =
            QFileInfo(path).path() + "/" + QFileInfo(path).completeBaseName() + ".MB";
        ASSERT_EQ(PX_set_blob_file(doc, QFile::encodeName(mb).constData()), 0);
    }
    for (const auto& row : rows) {
        std::vector<pxval_t> values(columns.size());
        std::vector<pxval_t*> pointers;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Zeroed so that every member the value's kind does not set reads as zero.
            std::memset(&values[i], 0, sizeof(pxval_t));
            values[i].type = columns[i].type;
            // Each row must hold at least as many values as there are columns.
            const PxValue& v = row[i];
            values[i].isnull = v.kind == PxValue::Kind::Null;
            if (v.kind == PxValue::Kind::Bytes) {
                // pxlib reads the bytes through this pointer during the insert, while rows still
                // owns them.
                values[i].value.str.val = const_cast<char*>(v.bytes.constData());
                values[i].value.str.len = int(v.bytes.size());
            }
            if (v.kind == PxValue::Kind::Integer)
                values[i].value.lval = v.integer;
            if (v.kind == PxValue::Kind::Real)
                values[i].value.dval = v.realValue;
            pointers.push_back(&values[i]);
        }
        ASSERT_GE(PX_insert_record(doc, pointers.data()), 0);
    }
    PX_close(doc);
    PX_delete(doc);
}

std::vector<QStringList> readWithPxlib(const QString& path)
{
    std::vector<QStringList> rows;
    pxdoc_t* doc = PX_new3(quiet, nullptr, nullptr, nullptr, nullptr);
    // A table pxlib cannot open fails the test without stopping it, and yields no rows.
    if (PX_open_file(doc, QFile::encodeName(path).constData()) != 0) {
        ADD_FAILURE() << "pxlib cannot open " << path.toStdString();
        PX_delete(doc);
        return rows;
    }
    for (int r = 0; r < PX_get_num_records(doc); ++r) {
        pxval_t** values = PX_retrieve_record(doc, r);
        QStringList row;
        for (int f = 0; f < PX_get_num_fields(doc); ++f) {
            const pxfield_t* field = PX_get_field(doc, f);
            const int type = quint8(field->px_ftype);
            // Blob-like columns are skipped, so a row can hold fewer entries than the table has
            // fields.
            if (type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb ||
                type == pxfGraphic || type == pxfOLE)
                continue;
            if (!values || values[f]->isnull) {
                row << "NULL";
                continue;
            }
            switch (type) {
            case pxfAlpha:
                // Alpha values come back NUL-terminated, and QByteArray takes the bytes up to the
                // first NUL.
                row << cp1252::decode(QByteArray(values[f]->value.str.val));
                break;
            case pxfNumber:
            case pxfCurrency:
            case pxfTimestamp:
                // Fifteen significant digits print a double without the noise in its last bits:
                // 12.5 prints as 12.5.
                row << QString::number(values[f]->value.dval, 'g', 15);
                break;
            default:
                // pxlib reads a null long, date or time as the lowest long
                // integer on 64-bit machines.
                row << (values[f]->value.lval == -2147483648L
                            ? QStringLiteral("NULL")
                            : QString::number(values[f]->value.lval));
            }
        }
        rows.push_back(row);
        // Frees, with the document's own free function, what PX_retrieve_record allocated: the
        // buffers of non-null alpha values, each value, then the array.
        if (values) {
            for (int f = 0; f < PX_get_num_fields(doc); ++f) {
                const int type = quint8(PX_get_field(doc, f)->px_ftype);
                if ((type == pxfAlpha) && !values[f]->isnull)
                    doc->free(doc, values[f]->value.str.val);
                doc->free(doc, values[f]);
            }
            doc->free(doc, values);
        }
    }
    PX_close(doc);
    PX_delete(doc);
    return rows;
}

QStringList fieldNamesWithPxlib(const QString& path)
{
    QStringList names;
    pxdoc_t* doc = PX_new3(quiet, nullptr, nullptr, nullptr, nullptr);
    // A table pxlib cannot open gives an empty list, and the test does not fail.
    if (PX_open_file(doc, QFile::encodeName(path).constData()) == 0) {
        for (int f = 0; f < PX_get_num_fields(doc); ++f)
            names << QString::fromLatin1(PX_get_field(doc, f)->px_fname);
        PX_close(doc);
    }
    PX_delete(doc);
    return names;
}

} // namespace kelvo::paradox::test
