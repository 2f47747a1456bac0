/*
 * Adds resizing to the skinned window. A hit test maps a point in client coordinates to an edge or
 * corner zone. Mouse moves with no button held set the matching resize cursor. A left press in a
 * zone asks the platform for a system resize, and any other press goes on to the base class and
 * its drag. The client width and height are kept next to the base class's Top and Left keys.
 */
#include "broadcaster/shell/ui/common/TfoBaseKelvoSkinSize.h"

#include <QMouseEvent>
#include <QWindow>

namespace kelvo {
namespace {

bool in(int v, int low, int high)
{
    // Both bounds are inclusive.
    return v >= low && v <= high;
}

Qt::Edges edgesOf(HitZone zone)
{
    switch (zone) {
    case HitZone::Left:
        return Qt::LeftEdge;
    case HitZone::Right:
        return Qt::RightEdge;
    case HitZone::Top:
        return Qt::TopEdge;
    case HitZone::Bottom:
        return Qt::BottomEdge;
    case HitZone::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitZone::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case HitZone::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitZone::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case HitZone::Client:
        break;
    }
    return {};
}

Qt::CursorShape cursorOf(HitZone zone)
{
    switch (zone) {
    case HitZone::Left:
    case HitZone::Right:
        return Qt::SizeHorCursor;
    case HitZone::Top:
    case HitZone::Bottom:
        return Qt::SizeVerCursor;
    case HitZone::TopLeft:
    case HitZone::BottomRight:
        return Qt::SizeFDiagCursor;
    case HitZone::TopRight:
    case HitZone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case HitZone::Client:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace

// Edge strips are 5 px deep and stop 15 px short of each corner; they are tested before the
// corners, so the shared boundary belongs to the edges. Each corner is L-shaped, 15 px along each
// edge and 5 px deep. For a 400 by 300 window, 3,100 is Left, 3,10 is TopLeft, and 10,10 is
// Client.
HitZone HitTestZone(int x, int y, int w, int h)
{
    if (in(x, 0, 5) && in(y, 15, h - 15))
        return HitZone::Left;
    if (in(x, w - 5, w) && in(y, 15, h - 15))
        return HitZone::Right;
    if (in(x, 15, w - 15) && in(y, 0, 5))
        return HitZone::Top;
    if (in(x, 15, w - 15) && in(y, h - 5, h))
        return HitZone::Bottom;
    if ((in(x, 0, 5) && in(y, 0, 15)) || (in(x, 0, 15) && in(y, 0, 5)))
        return HitZone::TopLeft;
    if ((in(x, w - 5, w) && in(y, 0, 15)) || (in(x, w - 15, w) && in(y, 0, 5)))
        return HitZone::TopRight;
    if ((in(x, 0, 5) && in(y, h - 15, h)) || (in(x, 0, 15) && in(y, h - 5, h)))
        return HitZone::BottomLeft;
    if ((in(x, w - 5, w) && in(y, h - 15, h)) || (in(x, w - 15, w) && in(y, h - 5, h)))
        return HitZone::BottomRight;
    return HitZone::Client;
}

TfoBaseKelvoSkinSize::TfoBaseKelvoSkinSize(const QString& formName, QString guiIniPath,
                                           QWidget* parent)
    : TfoBaseKelvoSkin(formName, std::move(guiIniPath), parent)
{
    setMouseTracking(true); // the cursor shows the resize zones
}

void TfoBaseKelvoSkinSize::SavePosition(IniFile& ini)
{
    TfoBaseKelvoSkin::SavePosition(ini);
    ini.writeInteger(objectName(), QStringLiteral("ClientWidth"), width());
    ini.writeInteger(objectName(), QStringLiteral("ClientHeight"), height());
}

void TfoBaseKelvoSkinSize::LoadPosition(IniFile& ini)
{
    TfoBaseKelvoSkin::LoadPosition(ini);
    // The resize happens after the base move, so RestorePosition places and clamps the window with
    // the restored size; a missing key keeps the current dimension.
    resize(ini.readInteger(objectName(), QStringLiteral("ClientWidth"), width()),
           ini.readInteger(objectName(), QStringLiteral("ClientHeight"), height()));
}

void TfoBaseKelvoSkinSize::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const HitZone zone = HitTestZone(pos.x(), pos.y(), width(), height());
    // A press outside the zones, with another button, or refused by the platform goes to the base
    // press, so a refused resize at an edge starts a move drag instead.
    if (event->button() == Qt::LeftButton && zone != HitZone::Client && windowHandle() &&
        windowHandle()->startSystemResize(edgesOf(zone)))
        return;
    TfoBaseKelvoSkin::mousePressEvent(event);
}

void TfoBaseKelvoSkinSize::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Only while no button is held, so the cursor stays fixed during a drag or resize.
    if (event->buttons() == Qt::NoButton)
        setCursor(cursorOf(HitTestZone(pos.x(), pos.y(), width(), height())));
    TfoBaseKelvoSkin::mouseMoveEvent(event);
}

} // namespace kelvo
