#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/plugins/TPluginList.h"

#include <QFrame>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {

// The stored statistics relays ("Relay0", "Relay1", ... below a section
// with their "Count"), added, configured and deleted through the relay
// kinds' settings plug-ins. The live relays pick the edits up when they
// next load.
class TfrmRelayConfig final : public QFrame
{
    Q_OBJECT
public:
    using FrameSource = std::function<std::vector<BuiltinPlugin>()>;
    static constexpr const char* kFrameMask = "cfg_relay_*.*";

    TfrmRelayConfig(QString pluginFolder, FrameSource builtinFrames, QWidget* parent = nullptr);

    // The plug-in settings order the relay kinds' settings plug-ins.
    void Load(ConfigDocPtr relays, ConfigDocPtr pluginSettings);
    void Save();
    void Release();

    QTreeWidget* lvRelays() const { return m_lvRelays; }
    QAction* alNew() const { return m_alNew; }
    QAction* alConfig() const { return m_alConfig; }
    QAction* alDelete() const { return m_alDelete; }

private:
    void buildActions();
    void addRow(const QString& sectionName);
    void updateRow(QTreeWidgetItem* row);
    void Refresh();
    void UpdateActions();
    IPluginList& plugins();
    void alNewExecute();
    void alConfigExecute();
    void alDeleteExecute();
    void dropNeverLive(int index);

    QString m_pluginFolder;
    FrameSource m_builtinFrames;
    std::shared_ptr<TPluginList> m_plugins;
    ConfigDocPtr m_pluginSettings;
    ConfigDocPtr m_relays;
    std::int64_t m_count = 0;
    QTreeWidget* m_lvRelays;
    QMenu* m_puRelays;
    QAction* m_alNew;
    QAction* m_alDelete;
    QAction* m_alConfig;
};

} // namespace kelvo
