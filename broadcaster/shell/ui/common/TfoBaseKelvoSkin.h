#pragma once

#include "platform/core/IniFile.h"

#include <QPoint>
#include <QPointer>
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

    TfoBaseKelvoSkin(const QString& formName, QString guiIniPath, QWidget* parent = nullptr);

    // The place kept for the window, else beside its owner (or near the top
    // left of the screen without one); on the screen either way.
    void RestorePosition();
    void StorePosition();
    // The window this one opens beside when it has no place of its own yet.
    void setOwner(QWidget* owner) { m_owner = owner; }
    const QString& guiIniPath() const { return m_guiIniPath; }

protected:
    virtual void SavePosition(IniFile& ini);
    virtual void LoadPosition(IniFile& ini);

    void StartDrag(QMouseEvent* event);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The caption shown in the title bar.
    virtual QString skinCaption() const { return windowTitle(); }

private:
    QString m_guiIniPath;
    QPointer<QWidget> m_owner;
    // Where no window manager moves windows, the window follows the mouse itself.
    bool m_manualDrag = false;
    QPoint m_dragOffset;
};

} // namespace kelvo
