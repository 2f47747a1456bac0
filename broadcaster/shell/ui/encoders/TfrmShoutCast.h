/*
 * Declares the Shoutcast settings page: a frame whose Load and Save copy its server, station and
 * title-streaming controls to and from one settings section, with the caption template enabled
 * only while title streaming is on.
 */
#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kelvo {

class IConfigDoc;

// The Shoutcast server and station settings of an encoder.
class TfrmShoutCast : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmShoutCast(QWidget* parent = nullptr);

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

private:
    QWidget* buildServer();
    QWidget* buildStation();
    void eMetaDataClick();

    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
    QLineEdit* m_ePassword;
    QLineEdit* m_eName;
    QComboBox* m_eGenre;
    QLineEdit* m_eURL;
    QLineEdit* m_eAIM;
    QLineEdit* m_eICQ;
    QLineEdit* m_eIRC;
    QCheckBox* m_ePublic;
    QCheckBox* m_eMetaData;
    QLineEdit* m_eCaptionTemplate;
};

} // namespace kelvo
