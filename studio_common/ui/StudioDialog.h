#pragma once

#include <QColor>
#include <QDialog>

namespace kelvo {

// Base of the studio dialogs: borderless and dark, of a fixed client size,
// centred on the main window (or the screen) each time it is shown.
class StudioDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Placement
    {
        OverParent,
        OverScreen
    };

    StudioDialog(const QString& caption, QSize clientSize, QColor background, QWidget* parent,
                 Placement placement = Placement::OverParent);

protected:
    void showEvent(QShowEvent* event) override;
    // A thin light edge, so a borderless dialog stands out from the dark
    // window under it.
    void paintEvent(QPaintEvent* event) override;

private:
    Placement m_placement;
};

} // namespace kelvo
