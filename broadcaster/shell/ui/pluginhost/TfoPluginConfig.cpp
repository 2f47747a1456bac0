#include "broadcaster/shell/ui/pluginhost/TfoPluginConfig.h"

#include "broadcaster/shell/ui/common/TfrmOKCancel.h"
#include "broadcaster/shell/ui/common/WindowPlacement.h"

#include <QVBoxLayout>

namespace kelvo {

TfoPluginConfig::TfoPluginConfig(QWidget* parent)
    : QDialog(parent), m_frmOKCancel1(new TfrmOKCancel(this))
{
    setObjectName(QStringLiteral("foPluginConfig"));
    keepOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frmOKCancel1);
}

void TfoPluginConfig::setFrame(QWidget* frame, QSize frameSize)
{
    frame->setParent(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, frame, 1);
    frame->show();
    // The frame's designed size above the bar; a frame whose controls need
    // more (larger fonts) gets it, so the bar is never pushed out.
    const QSize designed(frameSize.width(), frameSize.height() + TfrmOKCancel::kHeight);
    setFixedSize(designed.expandedTo(layout()->totalMinimumSize()));
}

void TfoPluginConfig::done(int result)
{
    if (m_closeQuery && !m_closeQuery())
        return;
    QDialog::done(result);
}

} // namespace kelvo
