#pragma once

#include <QLabel>

namespace kelvo {

// A label that acts as a link: hand cursor, underlined, clicked on a left
// press. It takes the press, so a window drag never starts on it.
class LinkLabel final : public QLabel
{
    Q_OBJECT
public:
    LinkLabel(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace kelvo
