/*
 * Edits the archive-file settings of an encoder: a filename template with a save-dialog browser,
 * and a five-way choice of when a new file starts. Load and Save move the values to and from one
 * IConfigDoc section. The split interval is kept there in seconds and the split size in bytes,
 * while the spin boxes show minutes and MB. SessionOptionsOnly deletes the two split-while-running
 * options and leaves empty slots in the option array, which Load and its own loop then skip.
 */
#include "broadcaster/shell/ui/encoders/TfrmFileSink.h"

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo {
namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kBytesPerMB = 1048576;
// Options 0 to 2 are the per-session choices; options 3 and 4 start a new file by time and by
// size.
constexpr int kSessionOptions = 3;

} // namespace

TfrmFileSink::TfrmFileSink(QWidget* parent)
    : QFrame(parent),
      m_filter(QStringLiteral("MP3 files (*.mp3);;WAV files (*.wav);;Ogg/Vorbis (*.ogg);;"
                              "Windows Media (*.wma);;AAC files (*.aac);;Any file (*)"))
{
    setObjectName(QStringLiteral("frmFileSink1"));
    m_eFilename = settingsEdit(this, "eFilename", QString::fromLatin1(kDefaultFilename));
    m_speedButton1 = new QToolButton(this);
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    m_speedButton1->setText(QStringLiteral("..."));
    connect(m_speedButton1, &QToolButton::clicked, this, &TfrmFileSink::browse);

    auto* group = new QGroupBox(QStringLiteral(" File split options "), this);
    group->setObjectName(QStringLiteral("eSplitType"));
    m_eSplitType = new QButtonGroup(this);
    // One caption per slot of m_splitOptions; the loop index becomes the button id, which is the
    // SplitType value Save writes.
    const QString captions[] = {QStringLiteral("New file for each session"),
                                QStringLiteral("Overwrite file for for each session"),
                                QStringLiteral("Resume with same file for each session"),
                                QStringLiteral("New file every"), QStringLiteral("New file every")};
    auto* options = new QGridLayout(group);
    for (int i = 0; i < int(m_splitOptions.size()); ++i) {
        m_splitOptions[i] = new QRadioButton(captions[i], group);
        m_eSplitType->addButton(m_splitOptions[i], i);
        options->addWidget(m_splitOptions[i], i, 0);
    }
    m_splitOptions[0]->setChecked(true);
    m_eTime = settingsSpin(group, "eTime", 1, 999999, 60);
    m_eSize = settingsSpin(group, "eSize", 1, 1999, 60);
    m_lbMinutes = settingsLabel(group, QStringLiteral("minutes"));
    m_lbMB = settingsLabel(group, QStringLiteral("MB"));
    // Rows 3 and 4 hold the time and size options, so their spin box and unit label sit beside
    // them in columns 1 and 2.
    options->addWidget(m_eTime, 3, 1);
    options->addWidget(m_lbMinutes, 3, 2);
    options->addWidget(m_eSize, 4, 1);
    options->addWidget(m_lbMB, 4, 2);

    auto* name = new QHBoxLayout;
    name->addWidget(settingsLabel(this, QStringLiteral("Filename")));
    name->addWidget(m_eFilename, 1);
    name->addWidget(m_speedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addWidget(group);
    layout->addStretch();
}

void TfrmFileSink::SessionOptionsOnly()
{
    for (QWidget* w : {static_cast<QWidget*>(m_eTime), static_cast<QWidget*>(m_eSize),
                       static_cast<QWidget*>(m_lbMinutes), static_cast<QWidget*>(m_lbMB)})
        w->hide();
    // A checked option about to be deleted first hands the check to option 0, so the group still
    // has a checked id to save. Empty slots are skipped, so a second call does nothing.
    for (int i = kSessionOptions; i < int(m_splitOptions.size()); ++i) {
        if (!m_splitOptions[i])
            continue;
        if (m_splitOptions[i]->isChecked())
            m_splitOptions[0]->setChecked(true);
        m_eSplitType->removeButton(m_splitOptions[i]);
        delete m_splitOptions[i];
        m_splitOptions[i] = nullptr;
    }
}

void TfrmFileSink::Load(IConfigDoc& section)
{
    loadText(m_eFilename, section, QStringLiteral("Filename"));
    // The current choice is the default; a stored id that is out of range or names a deleted
    // option leaves it unchanged.
    const std::int64_t type =
        section.ReadInteger(QStringLiteral("SplitType"), m_eSplitType->checkedId());
    if (type >= 0 && type < int(m_splitOptions.size()) && m_splitOptions[type])
        m_splitOptions[type]->setChecked(true);
    // Stored in seconds and shown in minutes, truncating: 3600 gives 60, and 90 gives 1.
    m_eTime->setValue(int(
        section.ReadInteger(QStringLiteral("SplitInterval"), m_eTime->value() * kSecondsPerMinute) /
        kSecondsPerMinute));
    m_eSize->setValue(
        int(section.ReadInteger(QStringLiteral("SplitSize"), m_eSize->value() * kBytesPerMB) /
            kBytesPerMB));
}

void TfrmFileSink::Save(IConfigDoc& section)
{
    saveText(m_eFilename, section, QStringLiteral("Filename"));
    section.WriteInteger(QStringLiteral("SplitType"), m_eSplitType->checkedId());
    // 60 minutes are written as 3600 and 60 MB as 62914560; the int64 constants make the products
    // int64.
    section.WriteInteger(QStringLiteral("SplitInterval"), m_eTime->value() * kSecondsPerMinute);
    section.WriteInteger(QStringLiteral("SplitSize"), m_eSize->value() * kBytesPerMB);
}

void TfrmFileSink::replaceInFilename(const QRegularExpression& pattern, const QString& by)
{
    // Every match is replaced; for example, a pattern for a trailing .mp3 with .ogg as the
    // replacement changes the default template's extension.
    m_eFilename->setText(m_eFilename->text().replace(pattern, by));
}

void TfrmFileSink::browse()
{
    QFileDialog dialog(this, QStringLiteral("Choose filename"), m_eFilename->text(), m_filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("mp3"));
    // Cancel or an empty selection keeps the current name; mp3 is appended only when the chosen
    // name has no suffix.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_eFilename->setText(dialog.selectedFiles().constFirst());
}

} // namespace kelvo
