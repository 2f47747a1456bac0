#pragma once

#include "platform/dbase/Cursor.h"

#include <QString>
#include <vector>

namespace kelvo {

// One line of the printed result list.
struct ResultRow
{
    QString artist;
    QString title;
    QString time;
    QString type;
    bool operator==(const ResultRow&) const = default;
};

// The printed list's own read-only cursor on the library, in ARTIST order,
// so printing never moves the search form's row. It opens at the first
// print and stays open.
class ResultList
{
public:
    explicit ResultList(dbase::Session& session);

    // Gives the list the library cursor's filter, its switch and its case
    // option, so it holds exactly the rows the form shows.
    void copyFilterFrom(const dbase::Cursor& library);
    std::vector<ResultRow> rows();

    const dbase::Cursor& cursor() const { return m_analyzer; }

private:
    dbase::Cursor m_analyzer;
};

} // namespace kelvo
