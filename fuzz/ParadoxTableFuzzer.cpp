// A Paradox table as another program may have left it: the .DB and its
// .MB come from one input (parts split by the mark). The table is opened
// as the database utility opens it and every value of every row is read.
// The rows read are written as a new table, as an export does: either the
// writer refuses them with a message, or the new table reads back as the
// same fields and values.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/Error.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/paradox/ParadoxWriter.h"

#include <QStringList>
#include <cmath>
#include <cstdlib>

namespace {

using namespace kelvo::paradox;

// NaN is a number the table holds like any other; an empty text is no value.
bool same(const QVariant& a, const QVariant& b)
{
    const auto blank = [](const QVariant& v) {
        return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    if (blank(a) && blank(b))
        return true;
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double &&
        std::isnan(a.toDouble()) && std::isnan(b.toDouble()))
        return true;
    return a == b;
}

void checkCopy(const kelvo::fuzz::ScratchFolder& scratch, const Fields& fields,
               const std::vector<Row>& rows)
{
    const QString copy = scratch.path(QStringLiteral("COPY.DB"));
    try {
        ParadoxWriter writer(copy, fields);
        for (const Row& row : rows)
            writer.append(row);
        writer.commit();
    } catch (const kelvo::Error&) {
        return; // a field or value the writer does not take: refused with a message
    }
    const ParadoxTable again(copy);
    if (again.fields() != fields || again.rowCount() != int(rows.size()))
        std::abort();
    for (int i = 0; i < again.rowCount(); ++i) {
        const Row row = again.row(i);
        if (row.size() != rows[std::size_t(i)].size())
            std::abort();
        for (std::size_t f = 0; f < row.size(); ++f)
            if (!same(row[f], rows[std::size_t(i)][f]))
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;

    const QList<QByteArray> parts = kelvo::fuzz::splitParts(data, size, 2);
    const QStringList names{QStringLiteral("FUZZ.DB"), QStringLiteral("FUZZ.MB")};
    scratch.putParts(names, parts);
    std::vector<Row> rows;
    Fields fields;
    try {
        const ParadoxTable table(scratch.path(names[0]));
        fields = table.fields();
        // A header may claim any number of rows; the first that cannot be read ends the walk.
        for (int row = 0; row < table.rowCount(); ++row)
            rows.push_back(table.row(row));
    } catch (const kelvo::Error&) {
        // A file that is not a readable table is refused with a message: the sound outcome.
        if (fields.empty())
            return 0;
    }
    checkCopy(scratch, fields, rows);
    return 0;
}
