/*
 * Gives a frameless top-level window a dark painted frame, a drag by any point, and a place kept
 * in an ini file under the section named after the window. RestorePosition reads Left and Top,
 * falls back to a spot beside the owner or near the screen's top left, and then clamps the result
 * into the available area. Each move while visible restarts a single-shot timer whose timeout runs
 * StorePosition, which writes the place through the virtual SavePosition. Dragging asks the
 * platform for a system move and follows the mouse itself only when that is refused.
 */
#include "broadcaster/shell/ui/common/TfoBaseKelvoSkin.h"

#include "broadcaster/shell/ui/common/WindowPlacement.h"
#include "platform/core/Error.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace kelvo {

TfoBaseKelvoSkin::TfoBaseKelvoSkin(const QString& formName, QString guiIniPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_guiIniPath(std::move(guiIniPath))
{
    setObjectName(formName);
    setMinimumSize(350, 200);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    pal.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    setPalette(pal);
    setAutoFillBackground(true);
    m_storeTimer.setSingleShot(true);
    m_storeTimer.setInterval(kStoreDelayMs);
    // Each move restarts the timer, so a drag writes the file once, kStoreDelayMs after its last
    // move.
    connect(&m_storeTimer, &QTimer::timeout, this, &TfoBaseKelvoSkin::StorePosition);
}

void TfoBaseKelvoSkin::followOwnerActivation()
{
    // Without an owner the attribute is left as it is.
    if (m_owner)
        setAttribute(Qt::WA_ShowWithoutActivating,
                     m_owner->testAttribute(Qt::WA_ShowWithoutActivating));
}

void TfoBaseKelvoSkin::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Places made before the window shows are the restored ones.
    if (isVisible())
        m_storeTimer.start();
}

void TfoBaseKelvoSkin::SavePosition(IniFile& ini)
{
    ini.writeInteger(objectName(), QStringLiteral("Top"), y());
    ini.writeInteger(objectName(), QStringLiteral("Left"), x());
}

void TfoBaseKelvoSkin::LoadPosition(IniFile& ini)
{
    // The current place is the default, so a missing key leaves that coordinate where it is.
    const int top = ini.readInteger(objectName(), QStringLiteral("Top"), y());
    const int left = ini.readInteger(objectName(), QStringLiteral("Left"), x());
    move(left, top);
}

void TfoBaseKelvoSkin::RestorePosition()
{
    bool kept = false;
    // An unreadable file leaves the designed place.
    try {
        IniFile ini(m_guiIniPath);
        // Both keys are needed. With only one, LoadPosition still moves that coordinate, but the
        // window is then placed beside the owner or at the margin instead.
        kept = ini.hasKey(objectName(), QStringLiteral("Left")) &&
               ini.hasKey(objectName(), QStringLiteral("Top"));
        LoadPosition(ini);
    } catch (const Error&) {
    }
    const QRect area = availableArea(*this);
    // With no screen found, the loaded or current place stands unclamped.
    if (area.isEmpty())
        return;
    // Borderless: the frame is the window itself. A window of its own
    // starts near the top left, leaving room beside it for those it opens.
    if (!kept && m_owner)
        move(placeBeside(size(), m_owner->frameGeometry(), area));
    else if (!kept)
        move(area.topLeft() + QPoint(kFirstMargin, kFirstMargin));
    // A place kept from a larger screen, or lost off its edge, comes back.
    move(keptInside(QRect(pos(), size()), area));
}

void TfoBaseKelvoSkin::StorePosition()
{
    // Stopping the timer cancels a pending timed store when this is called directly, so the same
    // place is not written twice.
    m_storeTimer.stop();
    // An Error while opening, writing or saving the file is dropped, and the place is simply not
    // kept.
    try {
        IniFile ini(m_guiIniPath);
        SavePosition(ini);
        ini.save();
    } catch (const Error&) {
    }
}

void TfoBaseKelvoSkin::StartDrag(QMouseEvent* event)
{
    QWindow* window = windowHandle();
    if (window && window->startSystemMove())
        return;
    m_manualDrag = true;
    // The offset from the frame's top left to the grab point. For example, a grab at 140,110 on a
    // frame at 100,100 gives 40,10, and the mouse at 300,210 then moves the window to 260,200.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfoBaseKelvoSkin::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        StartDrag(event);
    QWidget::mousePressEvent(event);
}

void TfoBaseKelvoSkin::mouseMoveEvent(QMouseEvent* event)
{
    if (m_manualDrag && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void TfoBaseKelvoSkin::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button release ends a manual drag.
    m_manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

void TfoBaseKelvoSkin::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // Title bar.
    QLinearGradient title(0, 0, 0, kTitleBarHeight);
    title.setColorAt(0, QColor(0x5c, 0x5c, 0x5c));
    title.setColorAt(0.5, QColor(0x3a, 0x3a, 0x3a));
    title.setColorAt(1, QColor(0x24, 0x24, 0x24));
    p.fillRect(QRect(0, 0, r.width(), kTitleBarHeight), title);
    // Edges and bottom.
    p.fillRect(QRect(0, kTitleBarHeight, 11, r.height() - kTitleBarHeight),
               QColor(0x26, 0x26, 0x26));
    p.fillRect(QRect(r.width() - 10, kTitleBarHeight, 10, r.height() - kTitleBarHeight),
               QColor(0x26, 0x26, 0x26));
    p.fillRect(QRect(0, r.height() - 11, r.width(), 11), QColor(0x22, 0x22, 0x22));
    p.setPen(QColor(0x10, 0x10, 0x10));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QColor(0x6a, 0x6a, 0x6a));
    p.drawLine(11, kTitleBarHeight, r.width() - 11, kTitleBarHeight);
    // Caption.
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    p.setFont(f);
    p.setPen(QColor(0xd8, 0xe6, 0xd0));
    p.drawText(QRect(0, 0, r.width(), kTitleBarHeight), Qt::AlignCenter, skinCaption());
}

} // namespace kelvo
