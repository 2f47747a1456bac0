#pragma once

#include "library_search/engine/ResultList.h"

#include <QDate>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace kelvo {

// The printed lists of the suite on the report layout: a title band on the
// first page (drawn by the caller within its rectangle), the column heads,
// one line per row with artist, title, time and type, and the page footer
// with the date and the page number.
class ReportPainter
{
public:
    using TitleBand = std::function<void(QPainter& painter, const QRectF& band)>;

    ReportPainter(QString jobName, TitleBand title)
        : m_jobName(std::move(jobName)), m_title(std::move(title))
    {
    }

    // Shows the report in the print preview over parent; returns when it closes.
    void preview(const std::vector<ResultRow>& rows, const QDate& printed, QWidget* parent) const;
    // Writes the report as a PDF and returns its page count; no rows, no file.
    int writePdf(const std::vector<ResultRow>& rows, const QDate& printed,
                 const QString& path) const;

    static QFont font(int points, bool bold, bool italic = false);

private:
    void render(QPagedPaintDevice& device, const std::vector<ResultRow>& rows,
                const QDate& printed) const;

    QString m_jobName;
    TitleBand m_title;
};

} // namespace kelvo
