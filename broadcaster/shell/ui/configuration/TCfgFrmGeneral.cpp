/*
 * The "General options" page: two start-up check boxes plus the sound-capture and log sub-frames,
 * each in its own group box. Load and Save both resolve the "Qor" section of the whole document
 * and hand the "SoundCapture" and "Log" sub-sections to the matching sub-frames, so the page and
 * its sub-frames share one tree of keys.
 */
#include "broadcaster/shell/ui/configuration/TCfgFrmGeneral.h"

#include "broadcaster/shell/ui/configuration/TfrmLog.h"
#include "broadcaster/shell/ui/configuration/TfrmSoundCapture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace kelvo {

TCfgFrmGeneral::TCfgFrmGeneral(QWidget* parent) : TfrmBaseConfig(parent)
{
    setObjectName(QStringLiteral("CfgFrmGeneral"));
    // The check boxes and the capture frame share the first group; the log frame gets a second
    // group below.
    auto* general = new QGroupBox(QStringLiteral("General Sendrix options"), this);
    m_eAutoStart = new QCheckBox(QStringLiteral("Automatically start on load"), general);
    m_eAutoStart->setObjectName(QStringLiteral("eAutoStart"));
    m_eAutoRestart = new QCheckBox(QStringLiteral("Resync every 24 hours (Restart)"), general);
    m_eAutoRestart->setObjectName(QStringLiteral("eAutoRestart"));
    m_frmSoundCapture1 = new TfrmSoundCapture(general);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(m_eAutoStart);
    generalLayout->addWidget(m_eAutoRestart);
    generalLayout->addWidget(m_frmSoundCapture1);

    auto* logging = new QGroupBox(QStringLiteral("Logging"), this);
    m_frmLog1 = new TfrmLog(logging);
    auto* loggingLayout = new QVBoxLayout(logging);
    loggingLayout->addWidget(m_frmLog1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(logging);
    // The stretch keeps both groups at the top when the dialog is taller than the page.
    layout->addStretch();
}

void TCfgFrmGeneral::Init()
{
    // Only the capture frame needs setting up before use; the check boxes and log frame need none.
    m_frmSoundCapture1->Init();
}

void TCfgFrmGeneral::Load(IConfigDoc& document)
{
    const ConfigDocPtr qor = document.GetSection(QStringLiteral("Qor"));
    // Each control's current state is passed as the default, so a key missing from the document
    // leaves the control as it is: unchecked on a fresh page.
    m_eAutoStart->setChecked(qor->ReadBool(QStringLiteral("AutoStart"), m_eAutoStart->isChecked()));
    m_eAutoRestart->setChecked(
        qor->ReadBool(QStringLiteral("AutoRestart"), m_eAutoRestart->isChecked()));
    // Each sub-frame receives only its own section and never sees the rest of "Qor".
    m_frmSoundCapture1->Load(*qor->GetSection(QStringLiteral("SoundCapture")));
    m_frmLog1->Load(*qor->GetSection(QStringLiteral("Log")));
}

void TCfgFrmGeneral::Save(IConfigDoc& document)
{
    const ConfigDocPtr qor = document.GetSection(QStringLiteral("Qor"));
    // Both flags are written on every save, so after the first save the keys exist even if the
    // user changed nothing.
    qor->WriteBool(QStringLiteral("AutoStart"), m_eAutoStart->isChecked());
    qor->WriteBool(QStringLiteral("AutoRestart"), m_eAutoRestart->isChecked());
    m_frmSoundCapture1->Save(*qor->GetSection(QStringLiteral("SoundCapture")));
    m_frmLog1->Save(*qor->GetSection(QStringLiteral("Log")));
}

} // namespace kelvo
