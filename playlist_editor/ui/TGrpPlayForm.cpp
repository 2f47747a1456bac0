/*
 * Lays out and paints the printed playlist on A4 pages, either for a print preview dialog or into
 * a PDF file, through one render routine. render first wraps every row's four cells to their
 * column widths and measures each band. It then fills pages in order: the title band on the first
 * page only, the column heads on every page, as many whole bands as fit above the footer, and a
 * footer with the print date and page number. The report namespace supplies the layout constants
 * and the column table in millimetres, which are scaled to the device's units per millimetre.
 */
#include "playlist_editor/ui/TGrpPlayForm.h"

#include "library_search/engine/ReportLayout.h"
#include "library_search/ui/ReportPainter.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextLayout>
#include <array>
#include <memory>

namespace kelvo::runorder {
namespace {

using namespace report;

// Zero page margins: the report constants place everything, and the printer uses setFullPage so
// coordinates start at the paper edge.
const QPageLayout kA4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                      QPageLayout::Millimeter);

// One text broken into lines no wider than its column: at word boundaries,
// and inside a word only when the word alone is wider than the column.
class WrappedText
{
public:
    WrappedText(const QString& text, const QFont& font, double width, QPaintDevice* device)
        : m_layout(text, font, device)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, m_height));
            m_height += line.height();
        }
        m_layout.endLayout();
    }

    double height() const { return m_height; }
    void draw(QPainter& painter, QPointF at) const { m_layout.draw(&painter, at); }

private:
    QTextLayout m_layout;
    double m_height = 0;
};

// A detail band: as high as its tallest cell, never lower than one line's band.
struct DetailBand
{
    // One wrapped cell per report column, in kColumns order.
    std::array<std::unique_ptr<WrappedText>, kColumns.size()> cells;
    double height = 0;
};

// Millimetres on the painter's device.
struct Scale
{
    double x;
    double y;
    // Converts a rectangle given in millimetres to device units; at 600 dpi x is about 23.6, so 10
    // mm becomes about 236 units.
    QRectF rect(double left, double top, double width, double height) const
    {
        return QRectF(left * x, top * y, width * x, height * y);
    }
};

void drawTitleBand(QPainter& painter, const QRectF& band, const QString& name, const QString& time)
{
    // The upper 55% holds the heading; the lower 45% puts the name in its left 65% and the time in
    // the rest.
    const QRectF top(band.left(), band.top(), band.width(), band.height() * 0.55);
    const QRectF bottom(band.left(), top.bottom(), band.width(), band.height() - top.height());
    painter.setFont(ReportPainter::font(16, true, true));
    painter.setPen(QColor(0x000080));
    painter.drawText(top, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                     QStringLiteral("Kelvo - Playlist Editor"));
    painter.setPen(Qt::black);
    painter.setFont(ReportPainter::font(10, true));
    const QRectF left(bottom.left(), bottom.top(), bottom.width() * 0.65, bottom.height());
    const QRectF right(left.right(), bottom.top(), bottom.width() - left.width(), bottom.height());
    const auto flags = int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    painter.drawText(left, flags, QStringLiteral("Name: ") + name);
    painter.drawText(right, flags, QStringLiteral("Time: ") + time);
}

constexpr auto kCellFlags = int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);

// Each row's cells wrapped to their columns, and the band's height.
std::vector<DetailBand> layoutBands(const std::vector<ResultRow>& rows, const QFont& detail,
                                    QPaintDevice& device, const Scale& mm, double lineBand,
                                    double margin)
{
    std::vector<DetailBand> bands(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Cell order must match kColumns: artist, title, time, type.
        const QString values[] = {rows[r].artist, rows[r].title, rows[r].time, rows[r].type};
        double tallest = 0;
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            bands[r].cells[c] =
                std::make_unique<WrappedText>(values[c], detail, kColumns[c].width * mm.x, &device);
            tallest = std::max(tallest, bands[r].cells[c]->height());
        }
        // Example: a 5 mm band at 23.6 units per mm is 118 units; two wrapped lines of 40 with a
        // margin of 39 give max(118, 80 + 78) = 158.
        bands[r].height = std::max(lineBand, tallest + 2 * margin);
    }
    return bands;
}

void drawColumnHeads(QPainter& painter, const Scale& mm, double top)
{
    for (const Column& column : kColumns)
        painter.drawText(QRectF((kMarginLeft + column.left) * mm.x, top, column.width * mm.x,
                                kHeaderBand * mm.y),
                         kCellFlags, QString::fromLatin1(column.caption));
}

void drawFooter(QPainter& painter, const Scale& mm, double footerTop, const QString& printed,
                int page)
{
    // The print date spans from the left margin to where the fourth column starts; the page number
    // is right-aligned inside that fourth column.
    painter.drawText(
        QRectF(kMarginLeft * mm.x, footerTop, kColumns[3].left * mm.x, kFooterBand * mm.y),
        kCellFlags, printed);
    const Column& type = kColumns[3];
    painter.drawText(
        QRectF((kMarginLeft + type.left) * mm.x, footerTop, type.width * mm.x, kFooterBand * mm.y),
        int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine),
        QStringLiteral("Page ") + QString::number(page));
}

} // namespace

void TGrpPlayForm::preview(const std::vector<ResultRow>& rows, const QString& name,
                           const QString& time, QWidget* parent) const
{
    // With no rows, no preview dialog is shown.
    if (rows.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(kJobName));
    printer.setFullPage(true);
    printer.setPageLayout(kA4);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QString::fromLatin1(kJobName));
    // The preview may ask for repaints several times, so render can run more than once; capturing
    // by reference holds because exec blocks until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { render(*target, rows, name, time); });
    // The zoom is set only if a preview widget is found among the dialog's children.
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(kPreviewZoom);
    }
    dialog.exec();
}

int TGrpPlayForm::writePdf(const std::vector<ResultRow>& rows, const QString& name,
                           const QString& time, const QString& path) const
{
    // Returns the page count; with no rows it returns 0 and no writer is created.
    if (rows.empty())
        return 0;
    QPdfWriter writer(path);
    writer.setTitle(QString::fromLatin1(kJobName));
    writer.setResolution(600);
    writer.setPageLayout(kA4);
    return render(writer, rows, name, time);
}

int TGrpPlayForm::render(QPagedPaintDevice& device, const std::vector<ResultRow>& rows,
                         const QString& name, const QString& time) const
{
    QPainter painter;
    // Throws Error if painting cannot begin on the device.
    if (!painter.begin(&device))
        throw Error(QStringLiteral("The printed playlist cannot be started."));
    // Logical dpi divided by 25.4 gives device units per millimetre on each axis.
    const Scale mm{device.logicalDpiX() / 25.4, device.logicalDpiY() / 25.4};
    const double contentWidth = kPageWidth - kMarginLeft - kMarginRight;

    QFont heads = ReportPainter::font(10, true);
    heads.setUnderline(true);
    const QFont detail = ReportPainter::font(8, false);
    const QFont footer = ReportPainter::font(10, true);
    // A single line sits in the middle of its band; more lines keep that margin.
    const double lineBand = kDetailBand * mm.y;
    // Example: a 118-unit band and a 40-unit font line leave 39 above and below; a font taller
    // than the band gives a margin of 0.
    const double margin = std::max(0.0, (lineBand - QFontMetricsF(detail, &device).height()) / 2);
    const std::vector<DetailBand> bands = layoutBands(rows, detail, device, mm, lineBand, margin);

    // One date for every page, read once from the clock in the locale's short format.
    const QString printed = QStringLiteral("Printed ") +
                            QLocale().toString(m_clock.wallTime().date(), QLocale::ShortFormat);
    const double footerTop = (kPageHeight - kMarginBottom - kFooterBand) * mm.y;
    int pages = 0;
    std::size_t next = 0;
    while (next < bands.size()) {
        // newPage is called only between pages, so no blank first page is produced.
        if (pages > 0)
            device.newPage();
        ++pages;
        painter.setPen(Qt::black);
        double top = kMarginTop * mm.y;
        if (pages == 1) {
            // save and restore keep the title's fonts and blue pen from carrying over into the
            // column heads.
            painter.save();
            drawTitleBand(painter, mm.rect(kMarginLeft, kMarginTop, contentWidth, kTitleBand), name,
                          time);
            painter.restore();
            top += kTitleBand * mm.y;
        }
        painter.setFont(heads);
        drawColumnHeads(painter, mm, top);
        top += kHeaderBand * mm.y;

        // A band that does not fit goes to the next page whole; one taller
        // than a page still goes on its own page.
        bool placed = false;
        // The first band on a page is always placed, so an oversized band still advances; later
        // bands need their bottom within half a unit of footerTop, which absorbs rounding.
        while (next < bands.size() && (!placed || top + bands[next].height <= footerTop + 0.5)) {
            for (std::size_t c = 0; c < kColumns.size(); ++c)
                bands[next].cells[c]->draw(
                    painter, QPointF((kMarginLeft + kColumns[c].left) * mm.x, top + margin));
            top += bands[next].height;
            ++next;
            placed = true;
        }

        painter.setFont(footer);
        drawFooter(painter, mm, footerTop, printed, pages);
    }
    painter.end();
    // The number of pages painted, which writePdf passes back to its caller.
    return pages;
}

} // namespace kelvo::runorder
