#pragma once

#include "studio_common/SingleInstanceGuard.h"

#include <QStringList>
#include <memory>

namespace kelvo {

namespace dbase {
class Cursor;
class Session;
} // namespace dbase

// Each studio program's data module: the library table on the alias plus
// the tables that program needs, every one a cursor through the alias
// "KELVODATA". Created closed; the start-up opens it once the data folder
// passed its check. Tables a program does not have are null.
class TMP3Data
{
public:
    TMP3Data(StudioProgram program, dbase::Session& session);
    ~TMP3Data();

    // Opens the program's tables in their fixed order (the play log only when
    // playLogPresent). When one fails, those already open are closed again
    // and the error goes on to the caller.
    void open(bool playLogPresent);
    void close();
    bool isOpen() const;
    // What the table layer said about each open table that it could read
    // only in part, once per table file.
    QStringList damageReports() const;

    dbase::Cursor* MPDATA() const { return m_MPDATA.get(); }
    dbase::Cursor* CPlaylistTable() const { return m_CPlaylistTable.get(); }
    dbase::Cursor* CPlaylistTableEd() const { return m_CPlaylistTableEd.get(); }
    dbase::Cursor* AnaTable() const { return m_AnaTable.get(); }
    dbase::Cursor* NPlaylistTable() const { return m_NPlaylistTable.get(); }

private:
    StudioProgram m_program;
    std::unique_ptr<dbase::Cursor> m_MPDATA;
    std::unique_ptr<dbase::Cursor> m_CPlaylistTable;
    std::unique_ptr<dbase::Cursor> m_CPlaylistTableEd;
    std::unique_ptr<dbase::Cursor> m_AnaTable;
    std::unique_ptr<dbase::Cursor> m_NPlaylistTable;
};

} // namespace kelvo
