#pragma once

#include "studio_common/DatabaseAccess.h"
#include "studio_common/SingleInstanceGuard.h"

#include <QStringList>
#include <memory>

namespace kelvo {

// Each studio program's data module: the library table on the alias plus
// the tables that program needs. Created closed; the start-up opens it once
// the data folder passed its check.
class TMP3Data
{
public:
    TMP3Data(StudioProgram program, DatabaseAccess& database);

    // Opens the program's tables in their fixed order (the play log only when
    // playLogPresent). When one fails, those already open are closed again
    // and the error goes on to the caller.
    void open(bool playLogPresent);
    void close();
    bool isOpen() const { return m_MPDATA != nullptr; }
    // Table names in the order they were opened.
    QStringList openedTables() const { return m_opened; }

    StudioTable* MPDATA() const { return m_MPDATA.get(); }
    StudioTable* CPlaylistTable() const { return m_CPlaylistTable.get(); }
    StudioTable* CPlaylistTableEd() const { return m_CPlaylistTableEd.get(); }
    StudioTable* AnaTable() const { return m_AnaTable.get(); }
    StudioTable* NPlaylistTable() const { return m_NPlaylistTable.get(); }

private:
    std::unique_ptr<StudioTable> openOne(const QString& tableName, const QString& indexName);

    StudioProgram m_program;
    DatabaseAccess& m_database;
    QStringList m_opened;
    std::unique_ptr<StudioTable> m_MPDATA;
    std::unique_ptr<StudioTable> m_CPlaylistTable;
    std::unique_ptr<StudioTable> m_CPlaylistTableEd;
    std::unique_ptr<StudioTable> m_AnaTable;
    std::unique_ptr<StudioTable> m_NPlaylistTable;
};

} // namespace kelvo
