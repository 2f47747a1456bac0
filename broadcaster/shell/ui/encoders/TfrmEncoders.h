#pragma once

#include "broadcaster/engine/encoder/IEncoder.h"
#include "broadcaster/plugins/IPluginList.h"

#include <QFrame>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace kelvo {

class IConfigDoc;
class TEncoderList;
class TfrmScriptGUI;
class TfrmVUMeterEncoders;

// What the encoders frame needs of the program besides the encoder list.
struct EncodersFrameServices
{
    // The program's settings document; the settings pages' cached plug-in
    // records are read from it.
    IConfigDoc& config;
    QString pluginFolder;
    QString programFolder;
};

// The encoders of the broadcaster with their format and live status: adds,
// configures, deletes, starts and stops them, sends script commands into
// the running streams and shows the input level.
class TfrmEncoders : public QFrame
{
    Q_OBJECT
public:
    static constexpr const char* kVersion = "v3.9.0";

    TfrmEncoders(EncodersFrameServices services, QWidget* parent = nullptr);
    ~TfrmEncoders() override;

    // The list outlives the frame's use of it, which lasts until Done.
    void Init(TEncoderList& encoders);
    void Done();
    void RefreshList();
    // Only the three status columns; swallows every failure.
    void RefreshStatus();
    void UpdateActions();
    IEncoderPtr SelectedEncoder() const;

    // Told after every change the user made to the encoders (added,
    // configured, deleted); a kelvo::Error it throws is shown.
    std::function<void()> OnSettingsChanged;

    QToolBar* toolBar() const { return m_toolBar1; }
    QTreeWidget* listView() const { return m_lvEncoders; }
    TfrmScriptGUI* scriptPanel() const { return m_frmScriptGUI1; }
    TfrmVUMeterEncoders* levelFrame() const { return m_frmVUMeter1; }
    QWidget* rightPanel() const { return m_pRight; }
    // The separators the host window shows or hides.
    QAction* toolButton4() const { return m_toolButton4; }
    QAction* menuLine1() const { return m_menuLine1; }

private:
    void buildActions();
    void buildToolBar();
    void buildMenu();
    QAction* makeAction(const char* name, const QString& caption, const QString& hint);
    void EnsureConfigPlugins();
    void alNewExecute();
    void alConfigExecute();
    void alDeleteExecute();
    void alStartExecute();
    void alStopExecute();
    void alStartAllExecute();
    void alStopAllExecute();
    void alSelectSoundCardExecute();
    void alSelectAudioPipeExecute();
    void alHideShowScriptsExecute();
    void sendScript(const QString& key, const QString& data);
    void settingsChanged();

    EncodersFrameServices m_services;
    TEncoderList* m_encoders = nullptr;
    IPluginListPtr m_configPlugins;
    QToolBar* m_toolBar1;
    QLabel* m_lbVersion;
    QTreeWidget* m_lvEncoders;
    TfrmScriptGUI* m_frmScriptGUI1;
    QWidget* m_pRight;
    TfrmVUMeterEncoders* m_frmVUMeter1;
    QMenu* m_puEncoders;
    QMenu* m_source1;
    QAction* m_alNew;
    QAction* m_alConfig;
    QAction* m_alDelete;
    QAction* m_alStart;
    QAction* m_alStop;
    QAction* m_alStartAll;
    QAction* m_alStopAll;
    QAction* m_alSelectSoundCard;
    QAction* m_alSelectAudioPipe;
    QAction* m_alHideShowScripts;
    QAction* m_toolButton3 = nullptr;
    QAction* m_toolButton4 = nullptr;
    QAction* m_menuLine1 = nullptr;
    QAction* m_source1Action = nullptr;
};

} // namespace kelvo
