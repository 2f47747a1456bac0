/*
 * Chooses whether the stream is also archived to a file, which file, and how each session splits
 * it. A check box shows or hides the panel holding the filename, a browse button and two radio
 * buttons whose group ids are the stored split values. Load and Save read and write the keys
 * MustArchiveStream, ArchiveFile and SplitType in the converter section given by the caller.
 */
#include "broadcaster/shell/ui/encoders/wma/WmaArchivePage.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo {

WmaArchivePage::WmaArchivePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsFileSave"));
    m_eSaveStream =
        settingsCheck(this, "eSaveStream", QStringLiteral("Save stream to file"), false);
    m_pArchiveFile = new QWidget(this);
    m_pArchiveFile->setObjectName(QStringLiteral("pArchiveFile"));
    m_eFilename = settingsEdit(m_pArchiveFile, "eFilename", QStringLiteral("stream.wma"));
    auto* browse = new QToolButton(m_pArchiveFile);
    browse->setObjectName(QStringLiteral("SpeedButton1"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, &WmaArchivePage::browseArchive);
    auto* split = new QGroupBox(QStringLiteral(" File split options "), m_pArchiveFile);
    split->setObjectName(QStringLiteral("eSplitType"));
    buildSplitOptions(split);

    auto* file = new QGridLayout(m_pArchiveFile);
    file->setContentsMargins(0, 0, 0, 0);
    file->addWidget(settingsLabel(m_pArchiveFile, QStringLiteral("Filename")), 0, 0);
    file->addWidget(m_eFilename, 0, 1);
    file->addWidget(browse, 0, 2);
    file->addWidget(split, 1, 0, 1, 3);
    // From here on only the box's toggled signal changes the panel's visibility.
    connect(m_eSaveStream, &QCheckBox::toggled, m_pArchiveFile, &QWidget::setVisible);
    // Hidden at first to match the box's unticked start.
    m_pArchiveFile->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_eSaveStream);
    layout->addWidget(m_pArchiveFile);
    layout->addStretch();
}

void WmaArchivePage::buildSplitOptions(QWidget* parent)
{
    m_eSplitType = new QButtonGroup(this);
    auto* options = new QVBoxLayout(parent);
    const QString captions[] = {QStringLiteral("New file for each session"),
                                QStringLiteral("Overwrite file for each session")};
    // The id of each option is the value stored as SplitType: 0 for a new file per session, 1 for
    // overwriting.
    for (int id = 0; id < 2; ++id) {
        auto* option = new QRadioButton(captions[id], parent);
        m_eSplitType->addButton(option, id);
        options->addWidget(option);
    }
    // New file per session is the default; the group is exclusive, so one option stays checked
    // from now on.
    m_eSplitType->button(0)->setChecked(true);
}

void WmaArchivePage::browseArchive()
{
    // The dialog opens at the filename already entered.
    QFileDialog dialog(this, QStringLiteral("Choose filename"), m_eFilename->text(),
                       QStringLiteral("Windows Media files (*.wma *.wmv *.asf);;"
                                      "Windows Media Audio (*.wma);;Any file (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension, such as "show", is returned as "show.wma".
    dialog.setDefaultSuffix(QStringLiteral("wma"));
    // Cancelling, or getting no file, keeps the filename unchanged.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_eFilename->setText(dialog.selectedFiles().constFirst());
}

void WmaArchivePage::Load(const IConfigDoc& converter)
{
    loadCheck(m_eSaveStream, converter, QStringLiteral("MustArchiveStream"));
    loadText(m_eFilename, converter, QStringLiteral("ArchiveFile"));
    // The current choice is the default, so a missing key keeps it; a stored value with no button,
    // such as 5, also leaves it unchanged.
    const auto split =
        converter.ReadInteger(QStringLiteral("SplitType"), m_eSplitType->checkedId());
    if (QAbstractButton* option = m_eSplitType->button(int(split)))
        option->setChecked(true);
}

void WmaArchivePage::Save(IConfigDoc& converter)
{
    saveCheck(m_eSaveStream, converter, QStringLiteral("MustArchiveStream"));
    saveText(m_eFilename, converter, QStringLiteral("ArchiveFile"));
    // One option is always checked, so this writes 0 or 1.
    converter.WriteInteger(QStringLiteral("SplitType"), m_eSplitType->checkedId());
}

} // namespace kelvo
