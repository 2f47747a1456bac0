/*
 * Paints a scrollable hex dump of a held byte array, one line per bytesPerLine bytes, with
 * optional address and character columns. relayout recomputes bytes per line from the viewport
 * width in character cells, the line count and the scroll range whenever data, columns or size
 * change; the scroll bar value is the top line shown. Keys and clicks move the current line
 * through setCurrentLine, which clamps it and scrolls just enough to keep it in view, and
 * paintEvent highlights it while the marker is on.
 */
#include "database_tools/ledgerton/ui/THexDump.h"

#include "database_tools/ledgerton/engine/HexLayout.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace kelvo::ledgerton {

THexDump::THexDump(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("HexDump"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(300, 200);
    relayout();
}

void THexDump::setData(const QByteArray& bytes)
{
    m_data = bytes;
    m_currentLine = 0;
    relayout();
    verticalScrollBar()->setValue(0);
}

void THexDump::setShowAddress(bool on)
{
    m_showAddress = on;
    relayout();
}

void THexDump::setShowCharacters(bool on)
{
    m_showCharacters = on;
    relayout();
}

void THexDump::setShowLineMarker(bool on)
{
    m_showLineMarker = on;
    viewport()->update();
}

int THexDump::charWidth() const
{
    // One cell is the width of 'D' plus a pixel; every column position is a cell count times this
    // width.
    return fontMetrics().horizontalAdvance(QLatin1Char('D')) + 1;
}

int THexDump::lineHeight() const
{
    // Two pixels of spacing per line; clicks divide by the same height to find their line.
    return fontMetrics().height() + 2;
}

int THexDump::visibleLines() const
{
    return HexLayout::visibleLines(viewport()->height(), lineHeight());
}

int THexDump::topLine() const
{
    return verticalScrollBar()->value();
}

void THexDump::relayout()
{
    // Width in whole cells, e.g. an 800 px viewport with 9 px cells gives 88 cells for HexLayout
    // to fit the columns into.
    m_bytesPerLine =
        HexLayout::bytesPerLine(viewport()->width() / charWidth(), m_showAddress, m_showCharacters);
    m_lineCount = HexLayout::lineCount(m_data.size(), m_bytesPerLine);
    // With no data the range is 0 to 0, and the current line is clamped to 0 below.
    verticalScrollBar()->setRange(0, std::max(m_lineCount - 1, 0));
    // A page is one line less than what fits, at least 1, so paging leaves one line of the
    // previous view in sight.
    verticalScrollBar()->setPageStep(std::max(visibleLines() - 1, 1));
    m_currentLine = std::clamp(m_currentLine, 0, std::max(m_lineCount - 1, 0));
    viewport()->update();
}

QString THexDump::lineText(int line) const
{
    // mid gives a short last line; the hex text is padded to three cells per byte so the character
    // column still lines up.
    const QByteArray bytes = m_data.mid(qsizetype(line) * m_bytesPerLine, m_bytesPerLine);
    QString text =
        m_showAddress ? HexLayout::addressText(quint64(line) * quint64(m_bytesPerLine)) : QString();
    text += HexLayout::hexText(bytes).leftJustified(m_bytesPerLine * 3);
    if (m_showCharacters)
        text += HexLayout::charText(bytes);
    return text;
}

void THexDump::setCurrentLine(int line)
{
    // With no lines there is nothing to select; the current line stays 0.
    if (m_lineCount == 0)
        return;
    m_currentLine = std::clamp(line, 0, m_lineCount - 1);
    const int visible = std::max(visibleLines() - 1, 1);
    if (m_currentLine < topLine())
        verticalScrollBar()->setValue(m_currentLine);
    else if (m_currentLine >= topLine() + visible)
        verticalScrollBar()->setValue(m_currentLine - visible + 1);
    viewport()->update();
}

void THexDump::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    const int cw = charWidth();
    const int lh = lineHeight();
    const int hexStart = m_showAddress ? HexLayout::kAddressCells : 0;
    for (int i = 0; i < visibleLines(); ++i) {
        const int line = topLine() + i;
        if (line >= m_lineCount)
            break;
        const int y = i * lh;
        const QByteArray bytes = m_data.mid(qsizetype(line) * m_bytesPerLine, m_bytesPerLine);
        const QString hex = HexLayout::hexText(bytes);
        // The rectangle spans only the hex text, so the marker stops where the bytes end, shorter
        // on a partial last line.
        const QRect hexRect(hexStart * cw, y, hex.size() * cw, lh);
        p.setPen(palette().color(QPalette::Text));
        if (m_showAddress)
            p.drawText(QRect(0, y, hexStart * cw, lh), Qt::AlignVCenter,
                       HexLayout::addressText(quint64(line) * quint64(m_bytesPerLine)));
        if (m_showLineMarker && line == m_currentLine) {
            p.fillRect(hexRect, palette().highlight());
            p.setPen(palette().color(QPalette::HighlightedText));
            // The outline shows only with focus; the focus handlers below repaint so it appears
            // and disappears.
            if (hasFocus())
                p.drawRect(hexRect.adjusted(0, 0, -1, -1));
        }
        p.drawText(hexRect, Qt::AlignVCenter, hex);
        if (m_showCharacters) {
            p.setPen(palette().color(QPalette::Highlight));
            const int at = HexLayout::charColumnCell(m_bytesPerLine, m_showAddress) * cw;
            p.drawText(QRect(at, y, viewport()->width() - at, lh), Qt::AlignVCenter,
                       HexLayout::charText(bytes));
        }
    }
}

void THexDump::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void THexDump::keyPressEvent(QKeyEvent* event)
{
    // With no data every key goes to the scroll area's own handling.
    if (m_data.isEmpty())
        return QAbstractScrollArea::keyPressEvent(event);
    const int page = std::max(visibleLines() - 1, 1);
    switch (event->key()) {
    case Qt::Key_PageUp:
        return setCurrentLine(m_currentLine - page);
    case Qt::Key_PageDown:
        return setCurrentLine(m_currentLine + page);
    case Qt::Key_Home:
        return setCurrentLine(0);
    case Qt::Key_End:
        return setCurrentLine(m_lineCount - 1);
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        // Without the marker, Up and Down scroll the view instead of moving the current line; the
        // scroll bar clamps the value to its range.
        if (m_showLineMarker)
            return setCurrentLine(m_currentLine + step);
        verticalScrollBar()->setValue(topLine() + step);
        return;
    }
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void THexDump::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    // The clicked row counts from the top line; setCurrentLine clamps a click below the last line
    // to that line.
    if (event->button() == Qt::LeftButton && !m_data.isEmpty())
        setCurrentLine(topLine() + int(event->position().y()) / lineHeight());
}

void THexDump::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void THexDump::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace kelvo::ledgerton
