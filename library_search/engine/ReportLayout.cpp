#include "library_search/engine/ReportLayout.h"

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

int rowsFitting(bool withTitle)
{
    using namespace report;
    const double space = kPageHeight - kMarginTop - kMarginBottom - kFooterBand - kHeaderBand -
                         (withTitle ? kTitleBand : 0.0);
    // A little slack so that a band ending exactly at the footer still fits.
    return int(std::floor(space / kDetailBand + 1e-9));
}

} // namespace

std::vector<ReportPage> paginateReport(int rowCount)
{
    std::vector<ReportPage> pages;
    int next = 0;
    while (next < rowCount) {
        ReportPage page;
        page.hasTitle = pages.empty();
        page.firstRow = next;
        page.rowCount = std::min(rowsFitting(page.hasTitle), rowCount - next);
        next += page.rowCount;
        pages.push_back(page);
    }
    return pages;
}

} // namespace kelvo
