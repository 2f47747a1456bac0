#pragma once

#include "platform/dbase/FieldDef.h"

#include <QString>

class QDateTime;

namespace kelvo {

namespace dbase {
class Cursor;
}

// The play log "Analyzer.dbf" in the data folder: one row per started item,
// written only when the file exists.
namespace playLog {
inline constexpr char kTableName[] = "Analyzer.dbf";
} // namespace playLog

struct PlayLogRow
{
    QString month; // "mm"
    QString day;   // "dd"
    QString year;  // "yyyy"
    QString ctime; // time of day of the start
    QString artist;
    QString title;
    QString time;
    QString type;
    QString comment;
};

// The layout of a new play log: character fields wide enough for every value.
dbase::FieldDefs playLogFieldDefs();

// Appends one row and posts it.
void appendPlayLogRow(dbase::Cursor& cursor, const PlayLogRow& row);

// A row for an item started at `now`: its date and time of day filled in.
PlayLogRow playLogRowAt(const QDateTime& now);

// What a started item puts into its row of the log.
struct PlayedItem
{
    QString artist;
    QString title;
    QString time;
    QString type;
    QString comment;
};
PlayLogRow playLogRowAt(const QDateTime& now, const PlayedItem& item);

} // namespace kelvo
