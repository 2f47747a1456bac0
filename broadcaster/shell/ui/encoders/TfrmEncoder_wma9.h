/*
 * Declares the settings form for a Windows Media Audio encoder, a TfrmPluginConfig that fills its
 * widgets from a config section in Load and writes them back in Save. Loading and saving are each
 * split between the keys of the form's own section and the keys of a converter section. Profiles
 * and streams are each held in a vector beside a tree widget, with Refresh, selection and add,
 * edit or remove handlers for each list. The profile type is read from a button group and chooses
 * between a single profile and a profile built from several streams.
 */
#pragma once

#include "broadcaster/shell/ui/encoders/TfoStatus.h"
#include "broadcaster/shell/ui/encoders/WmaProfileLibrary.h"
#include "broadcaster/shell/ui/pluginhost/TfrmPluginConfig.h"

#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kelvo {

// The settings of a Windows Media Audio encoder: its profile, chosen from
// the library of profile files or built from several streams of different
// bitrates, how the stream is distributed, its scripts, its descriptive
// texts and its archive file.
class TfrmEncoder_wma9 : public TfrmPluginConfig
{
    Q_OBJECT
public:
    // Caption text of the form, readable without an instance.
    static constexpr const char* kCaption =
        "WMA9 (Windows Media Audio) Encoder & Streamer configuration";

    // The program folder is the only setting the form takes at construction; everything else comes
    // through Load.
    explicit TfrmEncoder_wma9(const QString& programFolder, QWidget* parent = nullptr);
    ~TfrmEncoder_wma9() override;

    // Throw kelvo::Error for a profile the media runtime cannot handle.
    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The enumerators have fixed values 0 and 1, so they can be stored and compared as plain
    // integers.
    enum ProfileType
    {
        SingleBitrate = 0,
        MultiBitrate = 1
    };

    QWidget* buildProfilePage();
    QWidget* buildStreamsPage();
    QWidget* buildOptionsPage();
    QWidget* buildPushGroup(QWidget* parent);
    QWidget* buildScriptingPage();
    QWidget* buildArchivePage();
    QWidget* buildAboutPage();
    QAction* makeAction(QWidget* list, const char* name, const QString& text, QKeySequence key);

    // Load and Save each delegate to a pair of these: one for the keys of the given section and
    // one for a separate converter section.
    void loadOwnKeys(IConfigDoc& section);
    void loadConverterKeys(IConfigDoc& converter);
    void saveOwnKeys(IConfigDoc& section);
    void saveConverterKeys(IConfigDoc& converter);

    void RefreshProfiles();
    void appendProfileRow(const WmaProfileRow& row);
    void RefreshStreams();
    void FillStreamRow(QTreeWidgetItem* item, const WmStreamConfig& stream);
    int selectedProfile() const;
    int selectedStream() const;
    ProfileType profileType() const;

    void eProfileTypeClick();
    void alProfileChange();
    void alStreamChange();
    void ePull1Click();
    void browseArchive();
    void alProfileNewExecute();
    void alProfileEditExecute();
    void alProfileRemoveExecute();
    void alStreamAddExecute();
    void alStreamEditExecute();
    void alStreamRemoveExecute();
    void alStreamClearExecute();

    WmaProfileLibrary m_library;
    StatusWindow m_status;
    // Two profile handles are kept: the one in use and the one built from streams, so switching
    // the profile type need not drop the streams.
    WmProfilePtr m_current;
    WmProfilePtr m_multiBitrate;
    // Rows of the profile library and the streams of the multi-bitrate profile; selectedProfile
    // and selectedStream return indexes into the lists these fill.
    std::vector<WmaProfileRow> m_profiles;
    std::vector<WmStreamConfig> m_streams;

    QButtonGroup* m_eProfileType;
    QTabWidget* m_pageControl1;
    QTreeWidget* m_lvProfiles;
    QPlainTextEdit* m_mDescription;
    QAction* m_alProfileNew;
    QAction* m_alProfileEdit;
    QAction* m_alProfileRemove;
    QTreeWidget* m_lvStreams;
    QPlainTextEdit* m_mStreamInfo;
    QAction* m_alStreamEdit;
    QAction* m_alStreamAdd;
    QAction* m_alStreamRemove;
    QAction* m_alStreamClear;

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

    QCheckBox* m_eSaveStream;
    QWidget* m_pArchiveFile;
    QLineEdit* m_eFilename;
    // Button group whose checked id selects how the archive file is split.
    QButtonGroup* m_eSplitType;
};

} // namespace kelvo
