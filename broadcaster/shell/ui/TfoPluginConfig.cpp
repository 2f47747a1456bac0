/*
 * Puts a settings page above a TfrmOKCancel strip in a fixed-size dialog, and lets an optional
 * close query refuse any close.
 */
#include "broadcaster/shell/ui/TfoPluginConfig.h"

#include "broadcaster/shell/ui/TfrmOKCancel.h"

#include <QVBoxLayout>

namespace kelvo {

TfoPluginConfig::TfoPluginConfig(QWidget* parent)
    : QDialog(parent), m_frmOKCancel1(new TfrmOKCancel(this))
{
    setObjectName(QStringLiteral("foPluginConfig"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frmOKCancel1);
}

void TfoPluginConfig::setFrame(QWidget* frame, QSize frameSize)
{
    frame->setParent(this);
    // The cast holds because the constructor installed a QVBoxLayout. Index 0 places the page
    // above the strip, and stretch 1 gives it any spare room.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, frame, 1);
    frame->show();
    // Example: a 218 x 205 page gives a dialog 218 wide and 205 + TfrmOKCancel::kHeight high.
    setFixedSize(frameSize.width(), frameSize.height() + TfrmOKCancel::kHeight);
}

void TfoPluginConfig::done(int result)
{
    // When no query is set, the dialog always closes.
    if (m_closeQuery && !m_closeQuery())
        return;
    QDialog::done(result);
}

} // namespace kelvo
