/*
 * Adapts the shared MP3 settings frame to mp3PRO. It supplies the caption, notice and three
 * quality names with "Medium" as the default, and keeps the current TMP3ProConfig. It also keeps a
 * vector of format records, one for each item of the base's format list. The constructor calls
 * FillFormats, so an error from the driver's format query leaves the constructor.
 */
#include "broadcaster/shell/ui/encoders/TfrmEncoder_mp3_PRO.h"

#include "broadcaster/engine/mp3/Mp3ProFormats.h"
#include "broadcaster/engine/mp3/Mp3ProUtils.h"

namespace kelvo {

// FillFormats is called here, not in the base constructor, because virtual calls made during base
// construction would not reach these overrides.
TfrmEncoder_mp3_PRO::TfrmEncoder_mp3_PRO(QString programFolder, QWidget* parent)
    : TfrmEncoder_mp3_base(
          QString::fromLatin1(kCaption),
          QStringLiteral("mp3PRO audio coding technology licensed from Coding Technologies, "
                         "Fraunhofer IIS and Thomson."),
          {QStringLiteral("Fast"), QStringLiteral("Medium"), QStringLiteral("High Quality")}, 1,
          parent),
      m_programFolder(std::move(programFolder)), m_current(kDefaultMP3ProConfig)
{
    setObjectName(QStringLiteral("frmEncoder_mp3_PRO"));
    FillFormats();
}

QString TfrmEncoder_mp3_PRO::FormatText(const TMP3ProConfig& format)
{
    // Bitrate and sample rate are divided by 1000: 64000 and 44100 give "64 kb/s, 44.1 kHz".
    return QStringLiteral("%1: %2 kb/s, %3 kHz, %4")
        .arg(MP3ProModeName(format.MP3PROMode), QString::number(format.BitRate / 1000.0, 'f', 0),
             QString::number(format.SampleRate / 1000.0, 'f', 1),
             MP3ProChannelModeName(format.ChannelMode));
}

void TfrmEncoder_mp3_PRO::ResetFormat()
{
    m_current = kDefaultMP3ProConfig;
}

void TfrmEncoder_mp3_PRO::LoadFormat(IConfigDoc& converter)
{
    LoadMP3ProConfig(converter, m_current);
}

void TfrmEncoder_mp3_PRO::SaveFormat(IConfigDoc& converter)
{
    SaveMP3ProConfig(converter, m_current);
}

QStringList TfrmEncoder_mp3_PRO::RebuildFormats()
{
    const QList<TMP3ProConfig> available = GetMP3ProFormats(m_programFolder);
    // The first two records are the current format, matching the base list's current-format item
    // and its separator. List index i then selects m_items[i], and picking the separator
    // re-selects the current format.
    m_items.assign(2, m_current);
    QStringList texts;
    for (const TMP3ProConfig& format : available) {
        m_items.push_back(format);
        texts << FormatText(format);
    }
    return texts;
}

// The current format as the driver will make it: a stored mp3PRO format
// reads as the plain MP3 a driver without mp3PRO puts out.
QString TfrmEncoder_mp3_PRO::CurrentFormatText() const
{
    return FormatText(ProducedMP3ProFormat(m_programFolder, m_current));
}

void TfrmEncoder_mp3_PRO::ChooseFormat(int item)
{
    // An out-of-range index, such as -1 from an empty list, keeps the current format.
    if (item >= 0 && item < int(m_items.size()))
        m_current = m_items[std::size_t(item)];
}

Mp3FormatDetails TfrmEncoder_mp3_PRO::Details() const
{
    // Details reports the produced format, the same one CurrentFormatText shows.
    const TMP3ProConfig produced = ProducedMP3ProFormat(m_programFolder, m_current);
    return {MP3ProModeName(produced.MP3PROMode), MP3ProChannelModeName(produced.ChannelMode),
            double(produced.BitRate), double(produced.SampleRate)};
}

} // namespace kelvo
