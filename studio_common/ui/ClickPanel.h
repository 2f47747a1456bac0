#pragma once

#include <QLabel>
#include <QMargins>

namespace kelvo {

// A bevelled caption panel that reports which mouse button went down on it,
// as the slot panels of the studios act on mouse-down. Its caption is
// always shown whole: wrapped, and smaller when it must be.
class ClickPanel final : public QLabel
{
    Q_OBJECT
public:
    ClickPanel(const QString& objectName, const QString& caption, QWidget* parent);

    // Background and font colours as 0xRRGGBB.
    void setColours(unsigned background, unsigned font);
    // Room kept free inside the frame for the lamps and labels on the panel.
    void setCaptionMargins(QMargins margins) { m_captionMargins = margins; }

signals:
    void pressed(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins m_captionMargins;
};

} // namespace kelvo
