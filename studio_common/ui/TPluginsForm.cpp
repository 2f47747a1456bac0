/*
 * Builds the plug-ins dialog: the brand header, two option buttons and Cancel stacked in a column
 * whose layout fixes the window to its contents' size. Both option buttons start disabled, and
 * setBroadcasterAvailable switches only the broadcaster one. A broadcaster click closes the dialog
 * before emitting broadcasterWindowRequested, so the host acts on a dialog that is already hidden.
 */
#include "studio_common/ui/TPluginsForm.h"

#include "platform/ui/DemoButton.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QVBoxLayout>

namespace kelvo {

TPluginsForm::TPluginsForm(QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo - Plugins Setup"), QSize(), QColor(0x2F2F2F), mainWindow),
      m_playerPlugins(new DemoButton(QStringLiteral("VrDemoButtonBP"),
                                     QStringLiteral("Windows Media DSP Plugins"), this)),
      m_broadcaster(new DemoButton(QStringLiteral("VrDemoButtonEP"),
                                   QStringLiteral("Internet Broadcaster Plugin"), this))
{
    setObjectName(QStringLiteral("PluginsForm"));
    auto* cancel =
        new DemoButton(QStringLiteral("VrDemoButtonCancel"), QStringLiteral("Cancel"), this);
    m_playerPlugins->setEnabled(false);
    m_broadcaster->setEnabled(false);
    // Closing before the emit means any slot connected to the signal already sees the dialog
    // hidden, as the plug-ins test asserts.
    connect(m_broadcaster, &DemoButton::clicked, this, [this] {
        close();
        emit broadcasterWindowRequested();
    });
    connect(cancel, &DemoButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    // The window's size follows the buttons' size hints and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeBrandHeader(this));
    layout->addWidget(m_playerPlugins);
    layout->addWidget(m_broadcaster);
    layout->addWidget(cancel);
    WindowDrag::enable(this);
}

void TPluginsForm::setBroadcasterAvailable(bool available)
{
    // Only the broadcaster button follows availability; the player-effects button keeps the
    // disabled state set in the constructor.
    m_broadcaster->setEnabled(available);
}

} // namespace kelvo
