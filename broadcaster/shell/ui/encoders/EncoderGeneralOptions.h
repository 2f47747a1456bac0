#pragma once

#include <QGroupBox>

class QCheckBox;
class QSpinBox;

namespace kelvo {

class IConfigDoc;

// The "General options" every encoder kind shares: its automatic start and
// reconnection, kept in the encoder's own section.
class EncoderGeneralOptions : public QGroupBox
{
    Q_OBJECT
public:
    explicit EncoderGeneralOptions(QWidget* parent = nullptr);

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    QCheckBox* m_eAutoStart;
    QSpinBox* m_eAutoStartTime;
    QCheckBox* m_eAutoReconnect;
    QSpinBox* m_eAutoReconnectTime;
};

} // namespace kelvo
