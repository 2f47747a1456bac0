#include "platform/ui/PlaceAsShown.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace kelvo {

QPoint placeAsShown(const QWidget& window)
{
    const QPoint known = window.pos();
    // The offscreen platform answers as X11 too, with no connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const WId id = window.internalWinId();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection || !id)
        return known;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(id), root, 0, 0), nullptr);
    if (!reply)
        return known;
    // The server counts device pixels; the frame's margins are Qt's own.
    const qreal ratio = window.devicePixelRatioF();
    const QPoint client(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
    std::free(reply);
    return client - (window.geometry().topLeft() - window.frameGeometry().topLeft());
}

} // namespace kelvo
