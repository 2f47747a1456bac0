/*
 * Builds, per studio program, the set of table cursors on the library alias and opens or closes
 * them together. The library cursor always exists and is the only one given an index tag. The
 * other cursors exist only for the programs that need them, so open, close and damageReports each
 * check which pointers are set. isOpen reads only the library cursor, so it stands for the whole
 * set.
 */
#include "studio_common/TMP3Data.h"

#include "platform/dbase/Cursor.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/PlaylistTable.h"

namespace kelvo {
namespace {

std::unique_ptr<dbase::Cursor> cursor(dbase::Session& session, const char* tableName,
                                      const char* indexName = "")
{
    auto c = std::make_unique<dbase::Cursor>(session, QString::fromLatin1(library::kAlias),
                                             QString::fromLatin1(tableName));
    // Cursors made without an index name get the default empty text here.
    c->setIndexName(QString::fromLatin1(indexName));
    return c;
}

} // namespace

TMP3Data::TMP3Data(StudioProgram program, dbase::Session& session)
    : m_program(program), m_MPDATA(cursor(session, library::kTableName, library::kIndexTag))
{
    switch (program) {
    case StudioProgram::Tessaly:
        // Tessaly gets two distinct cursors on the same current playlist table.
        m_CPlaylistTable = cursor(session, playlist::kCurrentPlaylist);
        m_CPlaylistTableEd = cursor(session, playlist::kCurrentPlaylist);
        break;
    case StudioProgram::Pomwall:
    case StudioProgram::Quillon:
        m_AnaTable = cursor(session, playLog::kTableName);
        break;
    case StudioProgram::Runorder:
        m_NPlaylistTable = cursor(session, playlist::kNewPlaylist);
        break;
    case StudioProgram::Shelfmark:
    case StudioProgram::Wirrel:
        break;
    }
}

TMP3Data::~TMP3Data() = default;

bool TMP3Data::isOpen() const
{
    return m_MPDATA->isOpen();
}

void TMP3Data::open(bool playLogPresent)
{
    try {
        switch (m_program) {
        case StudioProgram::Tessaly:
            m_MPDATA->open();
            m_CPlaylistTable->open();
            m_CPlaylistTableEd->open();
            break;
        case StudioProgram::Pomwall:
        case StudioProgram::Quillon:
            // The play log cursor exists for Pomwall and Quillon, but it is opened, before the
            // library, only when playLogPresent. Otherwise it stays closed and damageReports
            // passes it by.
            if (playLogPresent)
                m_AnaTable->open();
            m_MPDATA->open();
            break;
        case StudioProgram::Runorder:
            m_MPDATA->open();
            m_NPlaylistTable->open();
            break;
        case StudioProgram::Shelfmark:
        case StudioProgram::Wirrel:
            m_MPDATA->open();
            break;
        }
    } catch (...) {
        // Every cursor is closed, not only those this call opened, which undoes a partial open.
        // The same exception is then rethrown to the caller.
        close();
        throw;
    }
}

QStringList TMP3Data::damageReports() const
{
    QStringList reports;
    for (const dbase::Cursor* c : {m_AnaTable.get(), m_MPDATA.get(), m_CPlaylistTable.get(),
                                   m_CPlaylistTableEd.get(), m_NPlaylistTable.get()})
        if (c && c->isOpen() && !c->damageReport().isEmpty())
            reports.append(c->damageReport());
    // Tessaly's two cursors on one table file can give the same report; removeDuplicates keeps
    // only one of them.
    reports.removeDuplicates();
    return reports;
}

void TMP3Data::close()
{
    for (dbase::Cursor* c : {m_MPDATA.get(), m_CPlaylistTable.get(), m_CPlaylistTableEd.get(),
                             m_AnaTable.get(), m_NPlaylistTable.get()})
        if (c)
            c->close();
}

} // namespace kelvo
