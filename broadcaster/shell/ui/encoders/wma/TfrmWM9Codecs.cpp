/*
 * Offers a codec combo box and a format combo box for that codec. FillCodecs keeps a pointer to
 * the manager and fills the codec list; each codec item's data indexes m_codecList, and each
 * format item's data is the manager's format index. Choosing a codec refills the formats through
 * eCodecsChange. ShowStream selects a stream's codec and format, and GetSelectedFormat asks the
 * manager for the chosen format's configuration. Before FillCodecs, ShowStream does nothing and
 * GetSelectedFormat reports an error through WMCheck.
 */
#include "broadcaster/shell/ui/encoders/wma/TfrmWM9Codecs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace kelvo {

TfrmWM9Codecs::TfrmWM9Codecs(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmWM9Codecs1"));
    m_eCodecs = new QComboBox(this);
    m_eCodecs->setObjectName(QStringLiteral("eCodecs"));
    m_eFormats = new QComboBox(this);
    m_eFormats->setObjectName(QStringLiteral("eFormats"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Codec"), this), 0, 0);
    grid->addWidget(m_eCodecs, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Format"), this), 1, 0);
    grid->addWidget(m_eFormats, 1, 1);
    grid->setColumnStretch(1, 1);
    // Fires for changes made in code as well as by the user, so the format list always follows the
    // codec.
    connect(m_eCodecs, &QComboBox::currentIndexChanged, this, &TfrmWM9Codecs::eCodecsChange);
}

void TfrmWM9Codecs::FillCodecs(WmProfileManager& codecs, int restriction)
{
    // Only the pointer is kept; the manager must outlive any later call here.
    m_codecInfo = &codecs;
    std::vector<TCodecInfo> installed;
    WMListAudioCodecs(codecs, installed);
    // Without blocking, adding the first item would fire eCodecsChange before its codec is pushed,
    // and chosenCodec's at() would index past the end of m_codecList.
    const QSignalBlocker quiet(m_eCodecs);
    m_eCodecs->clear();
    m_codecList.clear();
    for (TCodecInfo& codec : installed) {
        // Codecs without formats are always skipped; with restriction 2, only the codec whose
        // CodecIndex is 2 stays.
        if (codec.FormatCount < 1 || (restriction >= 0 && codec.CodecIndex != restriction))
            continue;
        // Each item keeps the index of its codec in the list.
        m_eCodecs->addItem(codec.Name, int(m_codecList.size()));
        m_codecList.push_back(std::move(codec));
    }
    if (m_eCodecs->count() > 0)
        m_eCodecs->setCurrentIndex(0);
    // Called directly because the blocked combo box sent no signal while refilling.
    eCodecsChange();
}

const TCodecInfo* TfrmWM9Codecs::chosenCodec() const
{
    const int item = m_eCodecs->currentIndex();
    // -1 when no codec is offered.
    if (item < 0)
        return nullptr;
    return &m_codecList.at(std::size_t(m_eCodecs->itemData(item).toInt()));
}

void TfrmWM9Codecs::eCodecsChange()
{
    m_eFormats->clear();
    const TCodecInfo* codec = chosenCodec();
    if (!codec || !m_codecInfo)
        return;
    TCodecFormatList formats;
    WMListCodecFormats(*m_codecInfo, codec->CodecIndex, formats, true);
    // The format index travels as item data, so ShowStream and GetSelectedFormat do not rely on
    // the item's position.
    for (const auto& [name, formatIndex] : formats)
        m_eFormats->addItem(name, formatIndex);
    if (m_eFormats->count() > 0)
        m_eFormats->setCurrentIndex(0);
}

void TfrmWM9Codecs::ShowStream(const WmStreamConfig& stream)
{
    if (!m_codecInfo)
        return;
    int codecIndex = -1;
    int formatIndex = -1;
    // A stream whose format cannot be matched leaves the current choice unchanged.
    if (!WMFindCodecFormatIndex(*m_codecInfo, stream, codecIndex, formatIndex))
        return;
    // Matches on the codec's CodecIndex among the offered items only, so a codec filtered out by
    // the restriction changes nothing.
    for (int item = 0; item < m_eCodecs->count(); ++item) {
        const auto& codec = m_codecList.at(std::size_t(m_eCodecs->itemData(item).toInt()));
        if (codec.CodecIndex != codecIndex)
            continue;
        m_eCodecs->setCurrentIndex(item);
        // setCurrentIndex sends no signal when the item is already current, so the formats are
        // refilled explicitly before searching them.
        eCodecsChange();
        const int format = m_eFormats->findData(formatIndex);
        // An unmatched format keeps the codec chosen with its first format.
        if (format >= 0)
            m_eFormats->setCurrentIndex(format);
        return;
    }
}

WmStreamConfig TfrmWM9Codecs::GetSelectedFormat() const
{
    const TCodecInfo* codec = chosenCodec();
    const int format = m_eFormats->currentIndex();
    if (!codec || format < 0 || !m_codecInfo)
        WMCheck(wmhr::kInvalidArg, QStringLiteral("Unable to get codec format"));
    // The item's data, not its position, is the index passed to the manager.
    const int formatIndex = m_eFormats->itemData(format).toInt();
    return WMCall(QStringLiteral("Unable to get codec format"),
                  [&] { return m_codecInfo->audioCodecFormat(codec->CodecIndex, formatIndex); });
}

QString TfrmWM9Codecs::codecName() const
{
    return m_eCodecs->currentText();
}

QString TfrmWM9Codecs::formatText() const
{
    return m_eFormats->currentText();
}

} // namespace kelvo
