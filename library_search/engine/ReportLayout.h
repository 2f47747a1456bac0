#pragma once

#include <array>
#include <vector>

namespace kelvo {

// The printed result list in millimetres: an A4 portrait page, a title band
// on the first page, the column heads on every page, one detail band per
// row and the page footer at the foot of every page, the last included.
namespace report {
inline constexpr double kPageWidth = 210.0;
inline constexpr double kPageHeight = 297.0;
inline constexpr double kMarginTop = 10.5;
inline constexpr double kMarginBottom = 10.5;
inline constexpr double kMarginLeft = 20.5;
inline constexpr double kMarginRight = 14.0;
inline constexpr double kTitleBand = 20.5;
inline constexpr double kHeaderBand = 6.3;
inline constexpr double kDetailBand = 4.6;
inline constexpr double kFooterBand = 11.2;

// Columns from the left margin.
struct Column
{
    const char* caption;
    double left;
    double width;
};
inline constexpr std::array<Column, 4> kColumns = {{
    {"Artist", 0.0, 58.5},
    {"Title", 58.2, 58.5},
    {"Time", 116.4, 24.1},
    {"Type", 140.2, 34.7},
}};
} // namespace report

struct ReportPage
{
    int firstRow = 0;
    int rowCount = 0;
    bool hasTitle = false;
};

// The pages for rowCount rows; none when there are no rows.
std::vector<ReportPage> paginateReport(int rowCount);

} // namespace kelvo
