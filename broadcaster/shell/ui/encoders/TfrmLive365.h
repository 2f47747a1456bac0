/*
 * Declares the Live365 settings page: a frame whose Load and Save copy its login, station and
 * title-mode controls to and from one settings section.
 */
#pragma once

#include <QFrame>

class QCheckBox;
class QRadioButton;
class QComboBox;
class QLineEdit;

namespace kelvo {

class IConfigDoc;

// The Live365 member and station settings of an encoder.
class TfrmLive365 : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmLive365(QWidget* parent = nullptr);

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    QLineEdit* m_eUsername;
    QLineEdit* m_ePassword;
    QLineEdit* m_eName;
    QComboBox* m_eGenre;
    QLineEdit* m_eURL;
    QCheckBox* m_ePublic;
    QRadioButton* m_eMetaData;
    QRadioButton* m_eAddSongData;
};

} // namespace kelvo
