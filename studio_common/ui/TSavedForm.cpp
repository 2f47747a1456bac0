#include "studio_common/ui/TSavedForm.h"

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
    m_owner->move(m_file.load(m_savedName, primaryScreen(), m_owner->frameGeometry().size()));
}

void TSavedForm::Save()
{
    // A minimized or maximized window keeps the place it returns to.
    const bool restored = !(m_owner->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    const QPoint position = restored ? m_owner->pos() : m_owner->normalGeometry().topLeft();
    m_file.save(m_savedName, primaryScreen().size(), position);
}

} // namespace kelvo
