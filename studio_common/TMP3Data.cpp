#include "studio_common/TMP3Data.h"

#include "studio_common/DataFolderCheck.h"

namespace kelvo {
namespace {

const char* const kLibrary = "LyoDat.dbf";
const char* const kLibraryIndex = "ARTIST";
const char* const kCurrentPlaylist = "CurrentPlaylist.DBF";
const char* const kPlayLog = "Analyzer.DBF";
const char* const kNewPlaylist = "NewPlaylist.dbf";

} // namespace

TMP3Data::TMP3Data(StudioProgram program, DatabaseAccess& database)
    : m_program(program), m_database(database)
{
}

std::unique_ptr<StudioTable> TMP3Data::openOne(const QString& tableName, const QString& indexName)
{
    auto table = m_database.openTable(QString::fromLatin1(kDataAlias), tableName, indexName);
    m_opened.append(tableName);
    return table;
}

void TMP3Data::open(bool playLogPresent)
{
    const QString library = QString::fromLatin1(kLibrary);
    const QString artist = QString::fromLatin1(kLibraryIndex);
    try {
        switch (m_program) {
        case StudioProgram::Tessaly:
            m_MPDATA = openOne(library, artist);
            m_CPlaylistTable = openOne(QString::fromLatin1(kCurrentPlaylist), QString());
            m_CPlaylistTableEd = openOne(QString::fromLatin1(kCurrentPlaylist), QString());
            break;
        case StudioProgram::Pomwall:
        case StudioProgram::Quillon:
            if (playLogPresent)
                m_AnaTable = openOne(QString::fromLatin1(kPlayLog), QString());
            m_MPDATA = openOne(library, artist);
            break;
        case StudioProgram::Runorder:
            m_MPDATA = openOne(library, artist);
            m_NPlaylistTable = openOne(QString::fromLatin1(kNewPlaylist), QString());
            break;
        case StudioProgram::Shelfmark:
        case StudioProgram::Wirrel:
            m_MPDATA = openOne(library, artist);
            break;
        }
    } catch (...) {
        close();
        throw;
    }
}

void TMP3Data::close()
{
    m_MPDATA.reset();
    m_CPlaylistTable.reset();
    m_CPlaylistTableEd.reset();
    m_AnaTable.reset();
    m_NPlaylistTable.reset();
    m_opened.clear();
}

} // namespace kelvo
