#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/plugins/IPluginList.h"

#include <QFrame>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {

class IRelay;
class TRelayList;

// The relay list of the statistics window: one row per live relay with its
// figures, a colour swatch and a tick for its graph line, and the actions
// that add, configure, delete and poll relays. It edits the live list.
class TfrmRelayEdit final : public QFrame
{
    Q_OBJECT
public:
    // Where the relay settings pages come from: library files in the folder
    // first, then the pages built in.
    struct ConfigPages
    {
        QString pluginFolder;
        std::vector<BuiltinPlugin> builtins;
    };

    // The row texts after the tick column: number, viewers/limit, peak,
    // format, bitrate, server, state (status), details.
    static QStringList RowTexts(const IRelay& relay, int index);

    TfrmRelayEdit(ConfigPages pages, QWidget* parent = nullptr);
    ~TfrmRelayEdit() override;

    // Set by the owner before Attach: the live list, its relay kinds and the
    // program's settings document (the pages' cached information).
    void SetRelays(TRelayList* relays, IPluginList* relayKinds);
    void SetConfig(IConfigDoc* config) { m_config = config; }
    void Attach();
    void Detach();
    void RefreshItems();

    // Told after every change the user made to the relays (added,
    // configured, deleted, graph tick); a kelvo::Error it throws is shown.
    std::function<void()> OnSettingsChanged;

    QTreeWidget* list() const { return m_lvRelays; }
    QAction* alNew() const { return m_alNew; }
    QAction* alDelete() const { return m_alDelete; }
    QAction* alConfig() const { return m_alConfig; }
    QAction* alUpdate() const { return m_alUpdate; }

private:
    QAction* makeAction(const char* name, const QString& text, const QString& hint,
                        const QKeySequence& key);
    // The actions and the list's menu of them.
    void buildActions();
    // The relay list's columns and what it forwards.
    void buildList();
    void buildToolBar();
    void Rebuild();
    void fillRow(QTreeWidgetItem& row, const IRelay& relay, int index);
    void UpdateActions();
    void lvRelaysClick();
    IPluginListPtr configPages();
    void alNewExecute();
    void alConfigExecute();
    void alDeleteExecute();
    void alUpdateExecute();
    void selectRow(int index);
    void settingsChanged();

    ConfigPages m_pages;
    TRelayList* m_relays = nullptr;
    IPluginList* m_relayKinds = nullptr;
    IConfigDoc* m_config = nullptr;
    IPluginListPtr m_configPlugins;
    QTreeWidget* m_lvRelays;
    QMenu* m_puRelays;
    QAction* m_alNew;
    QAction* m_alDelete;
    QAction* m_alConfig;
    QAction* m_alUpdate;
};

} // namespace kelvo
