/*
 * The "Statistic relays" page, a thin wrapper around the relay list frame. Load gives that frame
 * the stored relay list and the relay plug-ins' settings section; Save and Done only tell it to
 * write the count it keeps and to drop its sections, so the frame works on those sections
 * directly.
 */
#include "broadcaster/shell/ui/configuration/TfrmCfgStatistics.h"

#include <QVBoxLayout>

namespace kelvo {

TfrmCfgStatistics::TfrmCfgStatistics(QString pluginFolder,
                                     TfrmRelayConfig::FrameSource builtinFrames, QWidget* parent)
    : TfrmBaseConfig(parent), m_frmRelayConfig1(new TfrmRelayConfig(std::move(pluginFolder),
                                                                    std::move(builtinFrames), this))
{
    setObjectName(QStringLiteral("frmCfgStatistics"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frmRelayConfig1);
}

void TfrmCfgStatistics::Load(IConfigDoc& document)
{
    const ConfigDocPtr qor = document.GetSection(QStringLiteral("Qor"));
    m_frmRelayConfig1->Load(
        qor->GetSection(QStringLiteral("Relays")),
        qor->GetSection(QStringLiteral("Plugins"))->GetSection(QStringLiteral("Relays")));
}

// The document is ignored: the relay frame writes into the sections it kept from Load.
void TfrmCfgStatistics::Save(IConfigDoc&)
{
    m_frmRelayConfig1->Save();
}

void TfrmCfgStatistics::Done()
{
    // After this the relay frame holds no sections, and its actions do nothing until the next
    // Load.
    m_frmRelayConfig1->Release();
}

} // namespace kelvo
