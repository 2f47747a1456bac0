#include "studio_common/ui/TSavedForm.h"

#include "platform/ui/PlaceAsShown.h"
#include "platform/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kelvo {
namespace {

QRect primaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace

TSavedForm::TSavedForm(QWidget* owner, QString savedName, PositionsFile file)
    : QObject(owner), m_owner(owner), m_savedName(std::move(savedName)), m_file(std::move(file))
{
    Load();
}

void TSavedForm::Load()
{
    const QSize size = m_owner->frameGeometry().size();
    const SavedPosition saved = m_file.load(m_savedName, primaryScreen(), size);
    // A place saved while the window hung off the screen (a drag that went
    // wrong, a screen since removed) would hide part of it for good.
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    m_owner->move(placeOnNearestScreen(saved.left, saved.top, size, areas));
}

void TSavedForm::Save()
{
    // A minimized or maximized window keeps the place it returns to.
    const bool restored = !(m_owner->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    const QPoint position = restored ? placeAsShown(*m_owner) : m_owner->normalGeometry().topLeft();
    m_file.save(m_savedName, primaryScreen().size(), position);
}

} // namespace kelvo
