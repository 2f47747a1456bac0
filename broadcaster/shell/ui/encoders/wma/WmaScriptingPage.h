#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace kelvo {

class IConfigDoc;

// The "Scripting" page of the Windows Media settings: the script stream
// with its caption and data templates, and the texts that describe the
// stream.
class WmaScriptingPage : public QWidget
{
    Q_OBJECT
public:
    explicit WmaScriptingPage(QWidget* parent);

    // The caption and data templates, in the encoder's own section.
    void loadTemplateKeys(const IConfigDoc& section);
    void saveTemplateKeys(IConfigDoc& section);
    // The script stream's buffer and bandwidth, in its converter's section.
    void loadScriptKeys(const IConfigDoc& converter);
    void saveScriptKeys(IConfigDoc& converter);
    // The stream's descriptive texts, in its converter's section.
    void loadInformationKeys(const IConfigDoc& converter);
    void saveInformationKeys(IConfigDoc& converter);

private:
    void buildScriptingGroup();
    QGroupBox* buildInformationGroup();

    QCheckBox* m_eAllowScript;
    QGroupBox* m_gScripting;
    QSpinBox* m_eBufferWindow;
    QSpinBox* m_eBitrate;
    QCheckBox* m_eAllowCaption;
    QLineEdit* m_eCaptionTemplate;
    QCheckBox* m_eAllowData;
    QLineEdit* m_eDataTemplate;
    QLineEdit* m_eArtist;
    QLineEdit* m_eTitle;
    QLineEdit* m_eCopyright;
};

} // namespace kelvo
