#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace kelvo {

// Where and how large the log file is kept.
class TfrmLog final : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmLog(QWidget* parent = nullptr);
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    void chooseFile();

    QCheckBox* m_eLogFile;
    QLineEdit* m_eFilename;
    QSpinBox* m_eMaxSize;
};

} // namespace kelvo
