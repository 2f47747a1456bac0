/*
 * The "Station details" page, which wraps a station frame supplied by the caller and routes the
 * "Qor" sections to it.
 */
#include "broadcaster/shell/ui/configuration/TfrmCfgStation.h"

#include "broadcaster/shell/ui/configuration/TfrmStation.h"

#include <QVBoxLayout>

namespace kelvo {

TfrmCfgStation::TfrmCfgStation(TfrmStation* station, QWidget* parent)
    : TfrmBaseConfig(parent), m_frmStation1(station)
{
    setObjectName(QStringLiteral("frmCfgStation"));
    auto* layout = new QVBoxLayout(this);
    // Adding the frame to the layout makes this page its parent, so the page owns the frame passed
    // in.
    layout->addWidget(m_frmStation1);
    layout->addStretch();
}

void TfrmCfgStation::Load(IConfigDoc& document)
{
    const ConfigDocPtr qor = document.GetSection(QStringLiteral("Qor"));
    // The member section is passed as a shared section rather than a reference, so the station
    // frame can keep it for the lookup.
    m_frmStation1->Load(*qor->GetSection(QStringLiteral("Station")),
                        qor->GetSection(QStringLiteral("Member")));
}

void TfrmCfgStation::Save(IConfigDoc& document)
{
    // Only the station section is written here; the member section belongs to the member page.
    m_frmStation1->Save(
        *document.GetSection(QStringLiteral("Qor"))->GetSection(QStringLiteral("Station")));
}

} // namespace kelvo
