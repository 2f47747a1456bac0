#include "database_tools/ledgerton/engine/SearchReplace.h"

#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

namespace kelvo {

int searchAndReplace(dbase::Session& session, const QString& tablePath, const QString& search,
                     const QString& replacement, const Progress& progress)
{
    if (search.isEmpty())
        return 0;
    dbase::Cursor walk(session, QString(), tablePath);
    walk.open();
    const dbase::FieldDefs fields = walk.fieldDefs();
    int changed = 0;
    const qint64 total = walk.recordCount();
    qint64 done = 0;
    for (walk.first(); !walk.isEmpty() && !walk.eof(); walk.next()) {
        if (progress)
            progress(++done, total);
        for (int f = 0; f < int(fields.size()); ++f) {
            const dbase::FieldDef& field = fields[std::size_t(f)];
            if (field.type != 'C' && field.type != 'M')
                continue;
            QString text = walk.fieldText(f);
            const qsizetype at = text.indexOf(search, 0, Qt::CaseSensitive);
            if (at < 0)
                continue;
            text.replace(at, search.size(), replacement);
            if (field.type == 'C' && walk.table()->codePage().encode(text).size() > field.length)
                throw Error(QStringLiteral("The text \"%1\" does not fit the field %2 (%3 "
                                           "characters); the rows before it were changed.")
                                .arg(text, field.name)
                                .arg(field.length));
            walk.setFieldText(f, text);
            walk.post();
            ++changed;
        }
    }
    return changed;
}

} // namespace kelvo
