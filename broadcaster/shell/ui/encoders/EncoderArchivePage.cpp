/*
 * Ties the save-to-file check box to the archive file settings frame, showing the frame only while
 * the box is checked. Load and Save keep the check box in the encoder's section and pass the file
 * settings through its FileSink sub-section.
 */
#include "broadcaster/shell/ui/encoders/EncoderArchivePage.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"
#include "broadcaster/shell/ui/encoders/TfrmFileSink.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace kelvo {

EncoderArchivePage::EncoderArchivePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsArchive"));
    m_eSaveStream =
        settingsCheck(this, "eSaveStream", QStringLiteral("Save stream to file"), false);
    m_frmFileSink1 = new TfrmFileSink(this);
    connect(m_eSaveStream, &QCheckBox::toggled, this, &EncoderArchivePage::eSaveStreamClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_eSaveStream);
    layout->addWidget(m_frmFileSink1);
    layout->addStretch();
    // Called once here so that the frame starts hidden, matching the box's unchecked default.
    eSaveStreamClick();
}

void EncoderArchivePage::eSaveStreamClick()
{
    m_frmFileSink1->setVisible(m_eSaveStream->isChecked());
}

void EncoderArchivePage::Load(IConfigDoc& section)
{
    loadCheck(m_eSaveStream, section, QStringLiteral("MustArchiveStream"));
    // Called directly rather than left to the toggled signal, so the frame's visibility follows
    // the loaded state.
    eSaveStreamClick();
    m_frmFileSink1->Load(*section.GetSection(QStringLiteral("FileSink")));
}

void EncoderArchivePage::Save(IConfigDoc& section)
{
    saveCheck(m_eSaveStream, section, QStringLiteral("MustArchiveStream"));
    m_frmFileSink1->Save(*section.GetSection(QStringLiteral("FileSink")));
}

} // namespace kelvo
