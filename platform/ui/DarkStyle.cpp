/*
 * Gives the studio windows their shared look: a dark palette on a frameless window, a
 * green-on-black palette on LCD numbers, and placement at the centre of another widget or of the
 * primary screen.
 */
#include "platform/ui/DarkStyle.h"

#include <QGuiApplication>
#include <QLCDNumber>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace kelvo {

void applyDarkStyle(QWidget* window, QColor background)
{
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, QColor(darkstyle::kText));
    palette.setColor(QPalette::Text, QColor(darkstyle::kText));
    palette.setColor(QPalette::Base, QColor(0x1A1A1A));
    palette.setColor(QPalette::Button, QColor(0x3C3C3C));
    palette.setColor(QPalette::ButtonText, QColor(darkstyle::kText));
    palette.setColor(QPalette::Highlight, QColor(0x007F7F));
    window->setPalette(palette);
    // Without auto-fill, the palette's Window colour would not be painted behind the widget.
    window->setAutoFillBackground(true);
}

void applyLedStyle(QLCDNumber* display)
{
    display->setSegmentStyle(QLCDNumber::Flat);
    display->setAutoFillBackground(true);
    QPalette p = display->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(darkstyle::kLed));
    p.setColor(QPalette::Light, QColor(darkstyle::kLed));
    p.setColor(QPalette::Dark, QColor(0x505050));
    display->setPalette(p);
}

void centreOn(QWidget* window, const QWidget* over)
{
    QRect area;
    // A hidden reference widget is ignored in favour of the primary screen; with neither, area
    // stays an invalid rect and the window is not moved.
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace kelvo
