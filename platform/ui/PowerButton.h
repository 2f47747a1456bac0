#pragma once

#include <QAbstractButton>

namespace kelvo {

// A push-on/push-off button with a lamp, for switches such as hold or
// shuffle.
class PowerButton final : public QAbstractButton
{
    Q_OBJECT
public:
    PowerButton(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(70, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kelvo
