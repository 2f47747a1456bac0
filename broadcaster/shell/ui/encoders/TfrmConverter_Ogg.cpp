/*
 * Builds the Ogg Vorbis converter settings frame: a quality slider kept in hundredths with four
 * step buttons, three bitrate lists under a management mode, and channel and sample-rate lists.
 * Load first refills the lists through InitLists, then reads each key with m_loading set so the
 * change handlers stay still, and ends with one UpdateControls; Save writes the same keys back.
 * UpdateControls enables the bitrate lists by mode and asks the Vorbis library in m_programFolder
 * for the nominal bitrate of the current settings. User-driven handlers go through updateQuietly,
 * so a library failure lands in the bitrate label instead of escaping.
 */
#include "broadcaster/shell/ui/encoders/TfrmConverter_Ogg.h"

#include "broadcaster/engine/ogg/TConverter_Ogg.h"
#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"
#include "platform/core/Error.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace kelvo {
namespace {

// Index of "Stereo" in the channel list built by buildFormat.
constexpr int kStereo = 1;
// Slider minimums in hundredths: -100 is quality -1.00 and -200 is -2.00; the slider top of 1000
// is 10.00.
constexpr int kLowestQuality = -100;
constexpr int kLowestQualityExtended = -200;

// "0" comes first, then the kbps values in ascending order, so list order matches numeric order.
// All three bitrate lists get this same list, which lets minChange and maxChange copy an index
// from one list to another.
QStringList bitrateItems()
{
    QStringList items{QStringLiteral("0")};
    for (int rate :
         {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 500})
        items << QString::number(rate);
    return items;
}

// Only an exact text match changes the selection; unknown text, such as a stored rate not in the
// list, keeps the item already chosen.
void chooseText(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    if (index >= 0)
        list->setCurrentIndex(index);
}

// "0" stands for no limit, so it never takes part in the ordering.
bool limited(const QComboBox* list)
{
    return list->currentText() != QLatin1String("0");
}

} // namespace

// The three bitrate lists stay empty until InitLists fills them during Load.
TfrmConverter_Ogg::TfrmConverter_Ogg(QString programFolder, QWidget* parent)
    : QFrame(parent), m_programFolder(std::move(programFolder))
{
    setObjectName(QStringLiteral("frmConverter_Ogg1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildQuality());
    layout->addWidget(buildBitrates());
    layout->addWidget(buildFormat());
    layout->addStretch();
}

// The slider value is set before the valueChanged connection, so building the frame never reaches
// qualityMoved.
QWidget* TfrmConverter_Ogg::buildQuality()
{
    auto* group = new QGroupBox(QStringLiteral("Quality setting:"), this);
    m_eQuality = new QSlider(Qt::Horizontal, group);
    m_eQuality->setObjectName(QStringLiteral("eQuality"));
    m_eQuality->setRange(kLowestQuality, 1000);
    m_eQuality->setValue(0);
    connect(m_eQuality, &QSlider::valueChanged, this, &TfrmConverter_Ogg::qualityMoved);
    m_lbQuality = settingsLabel(group, QString(), "lbQuality");
    m_lbBitrate = settingsLabel(group, QString(), "lbBitrate");
    // Each delta is in hundredths of quality; its tooltip shows delta/100, so -10 reads "-0.10"
    // and 1 reads "+0.01". Steps larger than one get a doubled arrow.
    const std::pair<const char*, int> steps[] = {
        {"btBigPrev", -10}, {"btPrev", -1}, {"btNext", 1}, {"btBigNext", 10}};
    auto* grid = new QGridLayout(group);
    grid->addWidget(settingsLabel(group, QStringLiteral("-1")), 0, 0);
    grid->addWidget(m_eQuality, 0, 1, 1, 4);
    grid->addWidget(settingsLabel(group, QStringLiteral("10")), 0, 5);
    for (int i = 0; i < 4; ++i) {
        m_steps[i] = new QToolButton(group);
        m_steps[i]->setObjectName(QLatin1String(steps[i].first));
        const int delta = steps[i].second;
        const QString arrow = delta < 0 ? QStringLiteral("<") : QStringLiteral(">");
        m_steps[i]->setText(std::abs(delta) > 1 ? arrow + arrow : arrow);
        m_steps[i]->setToolTip(QStringLiteral("%1%2")
                                   .arg(delta < 0 ? "-" : "+")
                                   .arg(QString::number(std::abs(delta) / 100.0, 'f', 2)));
        // The delta is captured by value, so each button keeps its own step.
        connect(m_steps[i], &QToolButton::clicked, this, [this, delta] { step(delta); });
        grid->addWidget(m_steps[i], 1, i + 1);
    }
    grid->addWidget(m_lbQuality, 1, 0);
    grid->addWidget(settingsLabel(group, QStringLiteral("Nominal bitrate:")), 2, 0, 1, 2);
    grid->addWidget(m_lbBitrate, 2, 2, 1, 3);
    return group;
}

// The radio buttons share the group as parent, so Qt makes them exclusive. Clicking one re-runs
// UpdateControls unless a Load is in progress.
QWidget* TfrmConverter_Ogg::buildBitrates()
{
    auto* group = new QGroupBox(QStringLiteral("Bitrate Management Mode"), this);
    m_eMinBitrate = settingsList(group, "eMinBitrate", {});
    m_eNomBitrate = settingsList(group, "eNomBitrate", {});
    m_eMaxBitrate = settingsList(group, "eMaxBitrate", {});
    const char* names[] = {"eQualityMode", "eABRMode", "eCBRMode"};
    const QString captions[] = {QStringLiteral("Quality Management Mode"),
                                QStringLiteral("ABR Mode"), QStringLiteral("CBR Mode")};
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = new QRadioButton(captions[i], group);
        m_modes[i]->setObjectName(QLatin1String(names[i]));
        connect(m_modes[i], &QRadioButton::clicked, this, [this] {
            if (!m_loading)
                updateQuietly();
        });
        grid->addWidget(m_modes[i], i, 0);
    }
    // Quality mode is the choice before any Load.
    m_modes[QualityMode]->setChecked(true);
    QLabel* notRecommended = settingsLabel(
        group, QStringLiteral("NOT recommended - Use Quality Management Mode for best results"));
    notRecommended->setWordWrap(true);
    grid->addWidget(notRecommended, 3, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->addWidget(settingsLabel(group, QStringLiteral("Min. Bitrate")), 0, 1);
    grid->addWidget(m_eMinBitrate, 0, 2);
    grid->addWidget(settingsLabel(group, QStringLiteral("Nom. Bitrate")), 1, 1);
    grid->addWidget(m_eNomBitrate, 1, 2);
    grid->addWidget(settingsLabel(group, QStringLiteral("Max. Bitrate")), 2, 1);
    grid->addWidget(m_eMaxBitrate, 2, 2);
    // activated fires only on a user's choice, not on setCurrentIndex. So Load's chooseText calls
    // and the index copies inside minChange and maxChange never re-enter these handlers.
    connect(m_eMinBitrate, &QComboBox::activated, this, &TfrmConverter_Ogg::minChange);
    connect(m_eMaxBitrate, &QComboBox::activated, this, &TfrmConverter_Ogg::maxChange);
    connect(m_eNomBitrate, &QComboBox::activated, this, &TfrmConverter_Ogg::nomChange);
    return group;
}

// currentIndexChanged also fires on programmatic changes, so the handlers check m_loading and
// leave the single UpdateControls call to the end of Load.
QWidget* TfrmConverter_Ogg::buildFormat()
{
    auto* group = new QGroupBox(QStringLiteral("General options"), this);
    m_eChannels =
        settingsList(group, "eChannels", {QStringLiteral("Mono"), QStringLiteral("Stereo")});
    m_eChannels->setCurrentIndex(kStereo);
    m_eSamplerate =
        settingsList(group, "eSamplerate",
                     {QStringLiteral("11025"), QStringLiteral("22050"), QStringLiteral("44100")});
    m_eSamplerate->setCurrentIndex(2);
    for (QComboBox* list : {m_eChannels, m_eSamplerate}) {
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_loading)
                updateQuietly();
        });
    }
    auto* row = new QHBoxLayout(group);
    row->addWidget(settingsLabel(group, QStringLiteral("Channels")));
    row->addWidget(m_eChannels);
    row->addWidget(settingsLabel(group, QStringLiteral("Samplerate")));
    row->addWidget(m_eSamplerate);
    row->addWidget(settingsLabel(group, QStringLiteral("Hz")));
    return group;
}

// Clearing first stops a repeated Load from duplicating items. The probe asks for quality -2.0 in
// stereo at 44100 Hz; a positive result means the library reaches that low. Then the slider
// extends to -200 and the ABR and CBR modes are disabled. The probe can throw, and Load's catch
// handles that.
void TfrmConverter_Ogg::InitLists()
{
    for (QComboBox* list : {m_eMinBitrate, m_eNomBitrate, m_eMaxBitrate}) {
        list->clear();
        list->addItems(bitrateItems());
    }
    chooseText(m_eMinBitrate, QStringLiteral("32"));
    chooseText(m_eNomBitrate, QStringLiteral("56"));
    chooseText(m_eMaxBitrate, QStringLiteral("96"));
    // Libraries that reach down to -2 take no bitrate management.
    const bool extended = VorbisNominalBitrate(2, 44100, -2.0, m_programFolder) > 0;
    m_eQuality->setMinimum(extended ? kLowestQualityExtended : kLowestQuality);
    m_modes[ABRMode]->setEnabled(!extended);
    m_modes[CBRMode]->setEnabled(!extended);
}

// m_loading stays set for the whole read. Otherwise setting the slider would run qualityMoved,
// which checks Quality mode and would override the stored Mode. Each Read uses the control's
// current value as its default, so a missing key keeps that value.
void TfrmConverter_Ogg::Load(IConfigDoc& section)
{
    m_loading = true;
    try {
        InitLists();
        chooseText(m_eMinBitrate,
                   section.ReadString(QStringLiteral("MinBitrate"), m_eMinBitrate->currentText()));
        chooseText(m_eNomBitrate,
                   section.ReadString(QStringLiteral("NomBitrate"), m_eNomBitrate->currentText()));
        chooseText(m_eMaxBitrate,
                   section.ReadString(QStringLiteral("MaxBitrate"), m_eMaxBitrate->currentText()));
        // Stored quality is a float, scaled by 100 and rounded: 2.5 becomes 250. setValue clamps
        // to the slider range, so -1.5 becomes -100 when the range is not extended.
        m_eQuality->setValue(int(std::lround(
            section.ReadFloat(QStringLiteral("Quality"), m_eQuality->value() / 100.0) * 100)));
        // Any stored channel count other than 1 selects Stereo.
        m_eChannels->setCurrentIndex(
            section.ReadInteger(QStringLiteral("Channels"), channels()) == 1 ? 0 : kStereo);
        const int rate = m_eSamplerate->findText(
            QString::number(section.ReadInteger(QStringLiteral("Samplerate"), sampleRate())));
        // A rate outside the three listed falls back to index 2, 44100 Hz.
        m_eSamplerate->setCurrentIndex(rate >= 0 ? rate : 2);
        // Only the radio whose index equals the stored Mode is asked to be checked; the default is
        // the mode checked now.
        const std::int64_t mode = section.ReadInteger(QStringLiteral("Mode"), checkedMode());
        for (int i = 0; i < 3; ++i)
            m_modes[i]->setChecked(i == mode);
        UpdateControls();
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
}

// Writes the keys Load reads; quality goes back as a float, so 250 is written as 2.5.
void TfrmConverter_Ogg::Save(IConfigDoc& section)
{
    section.WriteString(QStringLiteral("MinBitrate"), m_eMinBitrate->currentText());
    section.WriteString(QStringLiteral("NomBitrate"), m_eNomBitrate->currentText());
    section.WriteString(QStringLiteral("MaxBitrate"), m_eMaxBitrate->currentText());
    section.WriteFloat(QStringLiteral("Quality"), m_eQuality->value() / 100.0);
    section.WriteInteger(QStringLiteral("Channels"), channels());
    section.WriteInteger(QStringLiteral("Samplerate"), sampleRate());
    // Mode is written only while some radio is checked.
    if (checkedMode() >= 0)
        section.WriteInteger(QStringLiteral("Mode"), checkedMode());
}

int TfrmConverter_Ogg::channels() const
{
    // Index 0 (Mono) means 1 channel; any other index means 2.
    return m_eChannels->currentIndex() == 0 ? 1 : 2;
}

int TfrmConverter_Ogg::sampleRate() const
{
    bool ok = false;
    const int rate = m_eSamplerate->currentText().toInt(&ok);
    // Text that is not a number, such as an empty list, counts as 44100.
    return ok ? rate : 44100;
}

int TfrmConverter_Ogg::checkedMode() const
{
    // The radio index equals the Mode enum value; -1 means none is checked.
    for (int i = 0; i < 3; ++i)
        if (m_modes[i]->isChecked())
            return i;
    return -1;
}

int TfrmConverter_Ogg::nominalBitrate(double quality) const
{
    return VorbisNominalBitrate(channels(), sampleRate(), quality, m_programFolder);
}

// Quality mode disables all three bitrate lists, ABR enables all three, and CBR enables only the
// nominal one. The library's nominal bitrate is divided by 1000 for the label: 112000 shows as
// "112.00 kbps". This throws whatever nominalBitrate throws.
void TfrmConverter_Ogg::UpdateControls()
{
    const int mode = checkedMode();
    m_eMinBitrate->setEnabled(mode == ABRMode);
    m_eMaxBitrate->setEnabled(mode == ABRMode);
    m_eNomBitrate->setEnabled(mode == ABRMode || mode == CBRMode);
    const double quality = m_eQuality->value() / 100.0;
    m_lbQuality->setText(QString::number(quality, 'f', 2));
    m_lbBitrate->setText(
        QStringLiteral("%1 kbps").arg(QString::number(nominalBitrate(quality) / 1000.0, 'f', 2)));
}

void TfrmConverter_Ogg::minChange()
{
    // The check compares numbers, not texts. If the minimum is above the nominal (min 128, nominal
    // 96), the minimum takes the nominal's index and so becomes 96. A "0" on either side skips the
    // check.
    if (limited(m_eMinBitrate) && limited(m_eNomBitrate) &&
        m_eMinBitrate->currentText().toInt() > m_eNomBitrate->currentText().toInt())
        m_eMinBitrate->setCurrentIndex(m_eNomBitrate->currentIndex());
}

void TfrmConverter_Ogg::maxChange()
{
    // The mirror of minChange: a maximum below the nominal (max 64, nominal 96) is raised to the
    // nominal's index.
    if (limited(m_eMaxBitrate) && limited(m_eNomBitrate) &&
        m_eMaxBitrate->currentText().toInt() < m_eNomBitrate->currentText().toInt())
        m_eMaxBitrate->setCurrentIndex(m_eNomBitrate->currentIndex());
}

// A new nominal can break either bound, so both are rechecked; the minimum and maximum move, never
// the nominal.
void TfrmConverter_Ogg::nomChange()
{
    minChange();
    maxChange();
}

void TfrmConverter_Ogg::step(int hundredths)
{
    // setValue clamps at the range ends. When the value does change, valueChanged runs
    // qualityMoved, which selects Quality mode. updateQuietly runs here either way.
    m_eQuality->setValue(m_eQuality->value() + hundredths);
    updateQuietly();
}

void TfrmConverter_Ogg::qualityMoved()
{
    if (m_loading)
        return;
    // Moving the slider selects Quality mode.
    m_modes[QualityMode]->setChecked(true);
    updateQuietly();
}

void TfrmConverter_Ogg::updateQuietly()
{
    // Only kelvo::Error is caught; its text replaces the nominal-bitrate display.
    try {
        UpdateControls();
    } catch (const Error& e) {
        m_lbBitrate->setText(e.text());
    }
}

} // namespace kelvo
