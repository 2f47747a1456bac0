#pragma once

#include <QFrame>
#include <array>

class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;
class QToolButton;

namespace kelvo {

class IConfigDoc;

// The Ogg Vorbis converter settings: quality or bitrate management, channels
// and sample rate, with the nominal bitrate the library gives for them.
class TfrmConverter_Ogg : public QFrame
{
    Q_OBJECT
public:
    enum Mode
    {
        QualityMode = 0,
        ABRMode = 1,
        CBRMode = 2
    };

    // The Vorbis library is loaded from the program folder.
    explicit TfrmConverter_Ogg(QString programFolder, QWidget* parent = nullptr);

    // Throws kelvo::Error "Unable to load Vorbis Encoder library".
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

    // Throws kelvo::Error as Load does.
    void UpdateControls();

private:
    QWidget* buildQuality();
    QWidget* buildBitrates();
    QWidget* buildFormat();
    void InitLists();
    int nominalBitrate(double quality) const;
    int channels() const;
    int sampleRate() const;
    int checkedMode() const;
    // Keeps a chosen minimum at or below, a maximum at or above the nominal.
    void minChange();
    void maxChange();
    void nomChange();
    void step(int hundredths);
    void qualityMoved();
    // For the change handlers: a library that went away is shown, not thrown.
    void updateQuietly();

    QString m_programFolder;
    bool m_loading = false;
    QSlider* m_eQuality;
    QLabel* m_lbQuality;
    QLabel* m_lbBitrate;
    std::array<QToolButton*, 4> m_steps{};
    QComboBox* m_eMinBitrate;
    QComboBox* m_eNomBitrate;
    QComboBox* m_eMaxBitrate;
    std::array<QRadioButton*, 3> m_modes{};
    QComboBox* m_eChannels;
    QComboBox* m_eSamplerate;
};

} // namespace kelvo
