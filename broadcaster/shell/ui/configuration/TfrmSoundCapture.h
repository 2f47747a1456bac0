#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <QFrame>

class QComboBox;

namespace kelvo {

// The sound device the broadcaster captures from; -1 is the default one.
class TfrmSoundCapture final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kLongestName = 32;

    explicit TfrmSoundCapture(QWidget* parent = nullptr);
    // Fills the list: the default device, then every device that can record.
    void Init();
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    QComboBox* m_eDeviceID;
};

} // namespace kelvo
