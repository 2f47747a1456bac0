/*
 * Edits the plain MP3 encoder's format: m_current holds the chosen format, starting from
 * kDefaultFormat, and LoadFormat and SaveFormat move it to and from the config document through
 * the MP3 helpers. RebuildFormats fills m_items from the driver's mono and stereo formats and
 * returns their texts, and ChooseFormat copies the entry at a given index back into m_current. The
 * quality list gets two options, and eQualityChange shows the high-quality note only while the
 * second one is picked.
 */
#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_plain.h"

#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>

namespace kelvo {
namespace {

// Used both at construction and by ResetFormat, so a reset returns to the same format the form
// opens with.
constexpr TMP3Format kDefaultFormat{64000, 22050, 2};
// Index of "High Quality" in the quality options handed to the base class, where index 0 is "Fast
// Resampling".
constexpr int kHighQuality = 1;

} // namespace

// The quality options start at index 0, so the form opens on fast resampling and the note below
// starts hidden.
TfrmEncoder_mp3_plain::TfrmEncoder_mp3_plain(QWidget* parent)
    : TfrmEncoder_mp3_base(
          QString::fromLatin1(kCaption),
          QStringLiteral("MP3 audio coding technology licensed from Coding Technologies, "
                         "Fraunhofer IIS and Thomson."),
          {QStringLiteral("Fast Resampling"), QStringLiteral("High Quality")}, 0, parent),
      m_current(kDefaultFormat)
{
    setObjectName(QStringLiteral("frmEncoder_mp3_plain"));
    // The note is created here and added at the bottom of the base's settings group. Its
    // visibility is driven only by eQualityChange.
    m_lbHQ = settingsLabel(settingsGroup(),
                           QStringLiteral("Will always resample to optimum sampling rate for "
                                          "selected bitrate, overriding your sampling rate "
                                          "selection."),
                           "lbHQ");
    m_lbHQ->setWordWrap(true);
    settingsGroup()->layout()->addWidget(m_lbHQ);
    FillFormats();
    // Called once so the note's visibility matches the starting quality index before any change
    // signal arrives.
    eQualityChange();
}

void TfrmEncoder_mp3_plain::ResetFormat()
{
    m_current = kDefaultFormat;
}

void TfrmEncoder_mp3_plain::LoadFormat(IConfigDoc& converter)
{
    LoadMP3Format(converter, m_current);
}

void TfrmEncoder_mp3_plain::SaveFormat(IConfigDoc& converter)
{
    SaveMP3Format(converter, m_current);
}

QStringList TfrmEncoder_mp3_plain::RebuildFormats()
{
    // The vector starts with two copies of the current format, so the returned text k belongs to
    // m_items[k + 2]. Indexes 0 and 1 in ChooseFormat keep the current format unchanged.
    m_items.assign(2, m_current);
    QStringList texts;
    for (const TMP3Format& format : GetMP3Formats()) {
        // Only one- and two-channel formats are offered. Anything else is skipped in both m_items
        // and the texts, so the two stay aligned.
        if (format.Channels != 1 && format.Channels != 2)
            continue;
        m_items.push_back(format);
        texts << MP3FormatToText(format);
    }
    return texts;
}

QString TfrmEncoder_mp3_plain::CurrentFormatText() const
{
    return MP3FormatToText(m_current);
}

void TfrmEncoder_mp3_plain::ChooseFormat(int item)
{
    // An index outside m_items, for example -1 for no selection, leaves m_current as it was.
    if (item >= 0 && item < int(m_items.size()))
        m_current = m_items[std::size_t(item)];
}

Mp3FormatDetails TfrmEncoder_mp3_plain::Details() const
{
    return {QStringLiteral("MP3 (Normal)"), ChannelsToText(m_current.Channels),
            double(m_current.BitRate), double(m_current.SampleRate)};
}

void TfrmEncoder_mp3_plain::eQualityChange()
{
    // Does nothing until the constructor has created the label.
    if (m_lbHQ)
        m_lbHQ->setVisible(qualityList()->currentIndex() == kHighQuality);
}

} // namespace kelvo
