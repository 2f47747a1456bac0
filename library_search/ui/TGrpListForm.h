#pragma once

#include "library_search/engine/ResultList.h"

#include <QString>
#include <vector>

class QWidget;

namespace kelvo {

class Clock;

// The printed result list of the search form: the rows of the library that
// pass the form's filter, ordered by artist, laid out in millimetres on A4.
// Never shown itself; the operator sees it in the print preview.
class TGrpListForm
{
public:
    // The print job's name, also the PDF's title.
    static constexpr char kJobName[] = "Kelvo - Database Search Engine";

    // clock: the date in the page footer.
    TGrpListForm(dbase::Session& session, const Clock& clock);

    // Copies the library cursor's filter and shows the report in the print
    // preview over parent; returns when the preview closes.
    void preview(const dbase::Cursor& library, QWidget* parent);
    // Copies the filter and writes the report as a PDF; returns the page
    // count. No rows: no pages, and no file is written.
    int writePdf(const dbase::Cursor& library, const QString& path);

    ResultList& list() { return m_list; }

private:
    ResultList m_list;
    const Clock& m_clock;
};

} // namespace kelvo
