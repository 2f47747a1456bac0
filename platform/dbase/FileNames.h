#pragma once

#include <QString>

namespace kelvo::dbase {

// The path of the entry of folder whose name matches name: exactly when such
// an entry exists, else the first that matches without regard to case
// ("LyoDat.dbf" finds "LYODAT.DBF"). Empty when none matches.
QString findEntryIgnoringCase(const QString& folder, const QString& name);

// The path of name in folder as it is on disk, or folder/name when no entry matches.
QString entryPathIgnoringCase(const QString& folder, const QString& name);

} // namespace kelvo::dbase
