/*
 * Builds the page for an Abacast relay: a single URL edit, prefilled from the services' statistics
 * address, plus the shared controls. Save stores the URL both under its own key and as the relay's
 * details.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelay_Abacast.h"

#include <QLineEdit>

namespace kelvo {

TfrmRelay_Abacast::TfrmRelay_Abacast(const RelayServices& services, QWidget* parent)
    : TfrmRelayPage(QStringLiteral("Abacast Statistic relay configuration"), {306, 136}, parent)
{
    addGroup(QStringLiteral("Abacast stats URL address"));
    m_eURL = addEdit("eURL", QStringLiteral("URL"), services.abacastStatsUrl);
    addCommon();
}

void TfrmRelay_Abacast::Load(IConfigDoc& section)
{
    TfrmRelayPage::Load(section);
    m_eURL->setText(section.ReadString(QStringLiteral("URL"), m_eURL->text()));
}

void TfrmRelay_Abacast::Save(IConfigDoc& section)
{
    TfrmRelayPage::Save(section);
    section.WriteString(QStringLiteral("URL"), m_eURL->text());
    writeSummary(section, QStringLiteral("Abacast"), QStringLiteral("MP3"), m_eURL->text());
}

} // namespace kelvo
