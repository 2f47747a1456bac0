/*
 * Shows a small borderless "Loading..." window that stays on top, centred on its screen.
 * StatusWindow owns at most one such window, and replaces or destroys it on request; StatusShown
 * ties showing and hiding to a scope.
 */
#include "broadcaster/shell/ui/encoders/wma/TfoStatus.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvo {

TfoStatus::TfoStatus()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("foStatus"));
    setFixedSize(148, 34);
    auto* panel = new QLabel(QStringLiteral("Loading..."), this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, QColor(0x00, 0x40, 0x80));
    colours.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(colours);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // Centres the window in the screen's available area; without a screen it stays at its default
    // position.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

StatusWindow::StatusWindow() = default;

StatusWindow::~StatusWindow() = default;

void StatusWindow::ShowStatus()
{
    // Destroys any window already shown first, so at most one exists.
    HideStatus();
    m_window = std::make_unique<TfoStatus>();
    m_window->show();
    // repaint paints at once, so the text appears even if slow work then blocks the event loop.
    m_window->repaint();
}

void StatusWindow::HideStatus()
{
    // With no window this does nothing, so it may be called repeatedly.
    if (m_window) {
        m_window->hide();
        m_window.reset();
    }
}

} // namespace kelvo
