#pragma once

#include <QWidget>

class QToolButton;

namespace kelvo {

// A horizontal pair of arrow buttons. The right-hand button fires
// downClick, the left-hand one upClick, as the studio dialogs expect
// (down raises the value, up lowers it).
class Spinner final : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(const QString& objectName, QWidget* parent = nullptr);

    QToolButton* downButton() const { return m_down; }
    QToolButton* upButton() const { return m_up; }

signals:
    void downClick();
    void upClick();

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

} // namespace kelvo
