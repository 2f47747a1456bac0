#pragma once

#include <QIcon>
#include <QWidget>

namespace kelvo {

// The product's logo picture: the name over a short sound wave.
class KelvoLogo final : public QWidget
{
    Q_OBJECT
public:
    explicit KelvoLogo(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(96, 34); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The logo beside the tagline "The radio automation software", as every
// studio dialog shows it.
QWidget* makeBrandHeader(QWidget* parent, bool boldTagline = false);

// The suite's icon for window frames, task bars and title bars: a "K" over
// the logo's sound wave, in the logo's colours.
QIcon suiteIcon();

} // namespace kelvo
