/*
 * Gives the print its own cursor on the library, ordered by the library index tag.
 * copyFilterFrom() must run before rows(); otherwise the cursor is not open and rows() returns an
 * empty list.
 */
#include "library_search/engine/ResultList.h"

#include "studio_common/LibraryTable.h"

namespace kelvo {

ResultList::ResultList(dbase::Session& session)
    : m_analyzer(session, QString::fromLatin1(library::kAlias), QStringLiteral("LyoDat.DBF"))
{
    m_analyzer.setIndexName(QString::fromLatin1(library::kIndexTag));
}

void ResultList::copyFilterFrom(const dbase::Cursor& library)
{
    m_analyzer.open();
    m_analyzer.setCaseInsensitive(library.caseInsensitive());
    // The switch is turned off explicitly so that a filter left from an earlier print does not
    // stay in force.
    if (library.filtered()) {
        m_analyzer.setFilter(library.filter());
        m_analyzer.setFiltered(true);
    } else {
        m_analyzer.setFiltered(false);
    }
}

std::vector<ResultRow> ResultList::rows()
{
    std::vector<ResultRow> rows;
    if (!m_analyzer.isOpen())
        return rows;
    // Each row is read before stepping. With three rows it reads rows one to three, and the step
    // after the third reports eof and ends the loop. An empty cursor yields no rows.
    for (m_analyzer.first(); !m_analyzer.isEmpty();) {
        rows.push_back({m_analyzer.fieldText(QStringLiteral("ARTIST")),
                        m_analyzer.fieldText(QStringLiteral("TITLE")),
                        m_analyzer.fieldText(QStringLiteral("TIME")),
                        m_analyzer.fieldText(QStringLiteral("TYPE"))});
        m_analyzer.next();
        if (m_analyzer.eof())
            break;
    }
    return rows;
}

} // namespace kelvo
