#pragma once

#include "platform/core/IniFile.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kelvo {

// The look every Sendrix window shares: borderless, dark, framed by the
// skin, dragged by any point; its position is kept in the window settings
// file under a section named after the window.
class TfoBaseKelvoSkin : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = 45;
    // From the screen's top left corner, where a window first opens.
    static constexpr int kFirstMargin = 8;
    // How long a window rests after a move before its place is written.
    static constexpr int kStoreDelayMs = 500;

    TfoBaseKelvoSkin(const QString& formName, QString guiIniPath, QWidget* parent = nullptr);

    // The place kept for the window, else beside its owner (or near the top
    // left of the screen without one); on the screen either way.
    void RestorePosition();
    void StorePosition();
    // The window this one opens beside when it has no place of its own yet.
    void setOwner(QWidget* owner) { m_owner = owner; }
    // Shows without taking the focus as long as the owner does (a program
    // the bus started keeps the keys with the studio on air).
    void followOwnerActivation();
    const QString& guiIniPath() const { return m_guiIniPath; }

protected:
    virtual void SavePosition(IniFile& ini);
    virtual void LoadPosition(IniFile& ini);

    void StartDrag(QMouseEvent* event);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A place the window was moved to is kept at once, not only at the
    // close: a killed program opens where staff left it.
    void moveEvent(QMoveEvent* event) override;
    // The caption shown in the title bar.
    virtual QString skinCaption() const { return windowTitle(); }

private:
    QString m_guiIniPath;
    QPointer<QWidget> m_owner;
    // Where no window manager moves windows, the window follows the mouse itself.
    bool m_manualDrag = false;
    QPoint m_dragOffset;
    // Moves come by the pixel while dragged: the place is written once they stop.
    QTimer m_storeTimer;
};

} // namespace kelvo
