/*
 * Lays out the play log and builds and appends its rows. playLogRowAt stamps a row with the
 * start's date and time of day, its second overload adds the item's own texts, and
 * appendPlayLogRow writes every field of a row as one new record.
 */
#include "studio_common/PlayLogTable.h"

#include "platform/dbase/Cursor.h"

#include <QDateTime>

namespace kelvo {

dbase::FieldDefs playLogFieldDefs()
{
    // The widths follow the texts put in: two-digit month and day, a four-digit year, and an
    // eight-character "HH:mm:ss" within the twelve of CTIME.
    return {{QStringLiteral("MONTH"), 'C', 2, 0},   {QStringLiteral("DAY"), 'C', 2, 0},
            {QStringLiteral("YEAR"), 'C', 4, 0},    {QStringLiteral("CTIME"), 'C', 12, 0},
            {QStringLiteral("ARTIST"), 'C', 30, 0}, {QStringLiteral("TITLE"), 'C', 30, 0},
            {QStringLiteral("TIME"), 'C', 10, 0},   {QStringLiteral("TYPE"), 'C', 12, 0},
            {QStringLiteral("COMMENT"), 'C', 30, 0}};
}

void appendPlayLogRow(dbase::Cursor& cursor, const PlayLogRow& row)
{
    // The fields are set on the appended record, and post makes it permanent; a throw before post
    // leaves the record unposted for the caller to cancel.
    cursor.append();
    cursor.setFieldText(QStringLiteral("MONTH"), row.month);
    cursor.setFieldText(QStringLiteral("DAY"), row.day);
    cursor.setFieldText(QStringLiteral("YEAR"), row.year);
    cursor.setFieldText(QStringLiteral("CTIME"), row.ctime);
    cursor.setFieldText(QStringLiteral("ARTIST"), row.artist);
    cursor.setFieldText(QStringLiteral("TITLE"), row.title);
    cursor.setFieldText(QStringLiteral("TIME"), row.time);
    cursor.setFieldText(QStringLiteral("TYPE"), row.type);
    cursor.setFieldText(QStringLiteral("COMMENT"), row.comment);
    cursor.post();
}

PlayLogRow playLogRowAt(const QDateTime& now)
{
    PlayLogRow row;
    // The values are zero-padded, so month three gives "03" and a start at five past nine gives
    // CTIME "09:05:00".
    row.month = now.toString(QStringLiteral("MM"));
    row.day = now.toString(QStringLiteral("dd"));
    row.year = now.toString(QStringLiteral("yyyy"));
    row.ctime = now.time().toString(QStringLiteral("HH:mm:ss"));
    return row;
}

PlayLogRow playLogRowAt(const QDateTime& now, const PlayedItem& item)
{
    // The date fields come from the first overload, which leaves the item's fields empty for this
    // one to fill.
    PlayLogRow row = playLogRowAt(now);
    row.artist = item.artist;
    row.title = item.title;
    row.time = item.time;
    row.type = item.type;
    row.comment = item.comment;
    return row;
}

} // namespace kelvo
