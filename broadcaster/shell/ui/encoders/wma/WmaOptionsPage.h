#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kelvo {

class IConfigDoc;

// The "Stream Options" page of the Windows Media settings: starting the
// encoder by itself, and how the stream is distributed, pulled by the
// listeners from this computer or pushed to a media server.
class WmaOptionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit WmaOptionsPage(QWidget* parent);

    // Start and reconnect, in the encoder's own section.
    void loadGeneralKeys(const IConfigDoc& section);
    void saveGeneralKeys(IConfigDoc& section);
    // Pull and push, in its converter's section.
    void loadDistributionKeys(const IConfigDoc& converter);
    void saveDistributionKeys(IConfigDoc& converter);

private:
    void buildAutoStart();
    void buildPullGroup();
    QWidget* buildPushGroup();
    void layoutPushGroup();
    void ePull1Click();

    QCheckBox* m_eAutoStart;
    QGroupBox* m_gAutoStart;
    QSpinBox* m_eAutoStartTime;
    QRadioButton* m_ePush;
    QRadioButton* m_ePull;
    QButtonGroup* m_distribution;
    QGroupBox* m_gPush;
    QGroupBox* m_gPull;
    QSpinBox* m_ePort;
    QSpinBox* m_eMaxClients;
    QLineEdit* m_ePullAddress;
    QLineEdit* m_ePush_Host;
    QLineEdit* m_ePush_Mount;
    QCheckBox* m_ePush_AutoDestroy;
    QLineEdit* m_ePush_AliasClone;
    QLineEdit* m_ePush_Username;
    QLineEdit* m_ePush_Password;
    QCheckBox* m_eAutoReconnect;
    QSpinBox* m_eAutoReconnectTime;
};

} // namespace kelvo
