#pragma once

#include <QFrame>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kelvo {

class IConfigDoc;

// The Icecast server and station settings of an encoder.
class TfrmIceCast : public QFrame
{
    Q_OBJECT
public:
    enum Version
    {
        IceCast1 = 0,
        IceCast2 = 1
    };

    explicit TfrmIceCast(QWidget* parent = nullptr);

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

    void setMount(const QString& mount);
    // Fixes the server version: the format streams to that version only.
    void FixVersion(Version version);
    int version() const;

private:
    QWidget* buildServer();
    QWidget* buildStation();
    void eServerVersionClick();

    QButtonGroup* m_eServerVersion;
    QWidget* m_versionBox;
    QLineEdit* m_eHost;
    QLineEdit* m_ePort;
    QLineEdit* m_ePassword;
    QLineEdit* m_eMount;
    QLineEdit* m_eDumpFile;
    QLabel* m_lbDumpfile;
    QLineEdit* m_eName;
    QLineEdit* m_eDescription;
    QComboBox* m_eGenre;
    QLineEdit* m_eURL;
    QCheckBox* m_ePublic;
    QCheckBox* m_eMetaData;
};

} // namespace kelvo
