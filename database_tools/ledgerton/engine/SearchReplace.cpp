#include "database_tools/ledgerton/engine/SearchReplace.h"

#include "database_tools/ledgerton/engine/FieldDisplay.h"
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
            // Pictures and other binary data have no text to replace in.
            if (field.type == 'B' || field.type == 'G')
                continue;
            // Dates as the grid shows them, numbers as stored.
            QString text = fielddisplay::editText(field, walk.fieldText(f));
            const qsizetype at = text.indexOf(search, 0, Qt::CaseSensitive);
            if (at < 0)
                continue;
            text.replace(at, search.size(), replacement);
            // A value the field cannot take stops the walk with the rows before it changed.
            walk.setFieldText(f, fielddisplay::storedText(field, text));
            walk.post();
            ++changed;
        }
    }
    return changed;
}

} // namespace kelvo
