/*
 * The relay list of the statistics page, kept as sections "Relay0" to "Relay<Count-1>" under the
 * relays section, with the relay's settings written by the settings plug-in that created it. Load
 * lists every section not marked for removal and remembers the count; New, Config and Delete then
 * edit those sections directly, and Save writes only the count back. The settings plug-in list is
 * built once, on first use, from a folder scan, the built-in relay frames and the stored plug-in
 * settings. After Release the frame holds no sections and every action returns at once.
 */
#include "broadcaster/shell/ui/configuration/TfrmRelayConfig.h"

#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/shell/ui/common/RelayColor.h"
#include "broadcaster/shell/ui/common/ReportErrors.h"
#include "broadcaster/shell/ui/pluginhost/TfoPluginList.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// Column order of the list; kColour is also the column whose item data holds every role below.
enum RelayColumn
{
    kColour,
    kNumber,
    kServer,
    kFormat,
    kDetails
};
// Per-row data on the kColour column: the relay's section name, its instance identity and its
// stored colour.
enum Role
{
    kConfigRoot = Qt::UserRole,
    kInstanceId,
    kColor
};
// Text shown for a missing server, format or details key.
const QString kUnknown = QStringLiteral("Unkown");
// Colour used when a relay has none stored or its value does not parse.
constexpr std::int64_t kNavy = 8388608;

QAction* makeAction(const char* name, const QString& caption, const QString& hint,
                    QKeySequence shortcut, QWidget* parent)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setShortcut(shortcut);
    // With this context the shortcuts fire only while focus is inside this frame, so Insert and
    // Delete do not act elsewhere in the dialog.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action must belong to a widget for its shortcut to work at all.
    parent->addAction(action);
    return action;
}

} // namespace

TfrmRelayConfig::TfrmRelayConfig(QString pluginFolder, FrameSource builtinFrames, QWidget* parent)
    : QFrame(parent), m_pluginFolder(std::move(pluginFolder)),
      m_builtinFrames(std::move(builtinFrames))
{
    setObjectName(QStringLiteral("frmRelayConfig1"));
    m_lvRelays = new QTreeWidget(this);
    m_lvRelays->setObjectName(QStringLiteral("lvRelays"));
    m_lvRelays->setRootIsDecorated(false);
    m_lvRelays->setHeaderLabels({QString(), QStringLiteral("#"), QStringLiteral("Server"),
                                 QStringLiteral("Format"), QStringLiteral("Details")});
    m_lvRelays->setColumnWidth(kColour, 34);
    m_lvRelays->setColumnWidth(kNumber, 30);
    m_lvRelays->setContextMenuPolicy(Qt::CustomContextMenu);
    buildActions();
    // Double-clicking a row configures it, like the menu's default action.
    connect(m_lvRelays, &QTreeWidget::itemDoubleClicked, m_alConfig, &QAction::trigger);
    connect(m_lvRelays, &QTreeWidget::itemSelectionChanged, this, &TfrmRelayConfig::UpdateActions);
    connect(m_lvRelays, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Action states are refreshed before the menu opens, and the click point is mapped from
        // the viewport, where the tree reports it.
        UpdateActions();
        m_puRelays->popup(m_lvRelays->viewport()->mapToGlobal(at));
    });

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    auto* menuButton = new QToolButton(toolBar);
    menuButton->setText(QStringLiteral("Menu"));
    menuButton->setMenu(m_puRelays);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(menuButton);
    toolBar->addSeparator();
    toolBar->addActions({m_alNew, m_alConfig, m_alDelete});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(m_lvRelays, 1);
    // The first update disables Config and Delete, since no row exists yet.
    UpdateActions();
}

void TfrmRelayConfig::buildActions()
{
    m_alNew = makeAction("alNew", QStringLiteral("New"), QStringLiteral("Add new relay"),
                         QKeySequence(Qt::Key_Insert), this);
    m_alDelete = makeAction("alDelete", QStringLiteral("Delete"),
                            QStringLiteral("Delete selected relay"), QKeySequence::Delete, this);
    m_alConfig = makeAction("alConfig", QStringLiteral("Config"),
                            QStringLiteral("Configure selected relay"), QKeySequence(), this);
    // Each action runs inside ReportErrors with this frame as the parent, so a throwing action
    // reaches the user through it.
    connect(m_alNew, &QAction::triggered, this,
            [this] { ReportErrors(this, [this] { alNewExecute(); }); });
    connect(m_alConfig, &QAction::triggered, this,
            [this] { ReportErrors(this, [this] { alConfigExecute(); }); });
    connect(m_alDelete, &QAction::triggered, this,
            [this] { ReportErrors(this, [this] { alDeleteExecute(); }); });
    m_puRelays = new QMenu(this);
    m_puRelays->setObjectName(QStringLiteral("puRelays"));
    m_puRelays->addActions({m_alNew, m_alDelete});
    m_puRelays->addSeparator();
    m_puRelays->addAction(m_alConfig);
    m_puRelays->setDefaultAction(m_alConfig);
    connect(m_puRelays, &QMenu::aboutToShow, this, &TfrmRelayConfig::UpdateActions);
}

void TfrmRelayConfig::Load(ConfigDocPtr relays, ConfigDocPtr pluginSettings)
{
    m_relays = std::move(relays);
    m_pluginSettings = std::move(pluginSettings);
    m_lvRelays->clear();
    // The count also covers sections hidden as marked for removal, so new relays are numbered
    // after them.
    m_count = m_relays->ReadInteger(QStringLiteral("Count"), 0);
    for (std::int64_t n = 0; n < m_count; ++n) {
        const QString name = QStringLiteral("Relay%1").arg(n);
        // A relay already marked for removal is not listed again.
        if (m_relays->GetSection(name)->ReadInteger(QStringLiteral("InstanceID"), 0) >= 0)
            addRow(name);
    }
    // Refresh renumbers the listed rows: with a count of 3 and "Relay1" marked, "Relay0" and
    // "Relay2" show as 1 and 2.
    Refresh();
}

void TfrmRelayConfig::Save()
{
    // Only the count is written; each relay's own keys are written by its settings plug-in during
    // Configure.
    if (m_relays)
        m_relays->WriteInteger(QStringLiteral("Count"), m_count);
}

void TfrmRelayConfig::Release()
{
    // The plug-in list is kept, so a later Load reuses it without another scan.
    m_relays.reset();
    m_pluginSettings.reset();
}

void TfrmRelayConfig::addRow(const QString& sectionName)
{
    auto* row = new QTreeWidgetItem(m_lvRelays);
    row->setData(kColour, kConfigRoot, sectionName);
    updateRow(row);
}

void TfrmRelayConfig::updateRow(QTreeWidgetItem* row)
{
    const ConfigDocPtr relay = m_relays->GetSection(row->data(kColour, kConfigRoot).toString());
    for (auto [column, key] :
         {std::pair{kServer, "Server"}, {kFormat, "Format"}, {kDetails, "Details"}})
        row->setText(column, relay->ReadString(QLatin1String(key), kUnknown));
    // A missing identity reads as "0", which Delete treats as never live.
    row->setData(kColour, kInstanceId,
                 relay->ReadString(QStringLiteral("InstanceID"), QStringLiteral("0")));
    row->setData(kColour, kColor,
                 relay->ReadString(QStringLiteral("Color"), QString::number(kNavy)));
}

void TfrmRelayConfig::Refresh()
{
    for (int i = 0; i < m_lvRelays->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_lvRelays->topLevelItem(i);
        row->setText(kNumber, QString::number(i + 1));
        bool valid = false;
        // The colour is stored as decimal text; anything that does not parse falls back to the
        // default.
        const std::int64_t colour = row->data(kColour, kColor).toString().toLongLong(&valid);
        row->setIcon(kColour,
                     QIcon(QPixmap::fromImage(relaySwatch(std::uint32_t(valid ? colour : kNavy)))));
    }
    UpdateActions();
}

void TfrmRelayConfig::UpdateActions()
{
    // New stays enabled before the plug-in list is built, since whether any plug-ins exist is
    // unknown until the first use.
    m_alNew->setEnabled(!m_plugins || m_plugins->Count() > 0);
    // A current item can exist without being selected, so both are required before Config and
    // Delete are offered.
    const bool selected =
        m_lvRelays->currentItem() != nullptr && m_lvRelays->currentItem()->isSelected();
    m_alConfig->setEnabled(selected);
    m_alDelete->setEnabled(selected);
}

IPluginList& TfrmRelayConfig::plugins()
{
    if (!m_plugins) {
        m_plugins = std::make_shared<TPluginList>(m_pluginFolder, QLatin1String(kFrameMask));
        m_plugins->Scan();
        // Built-in relay frames are added after the scan, so plug-ins found on disk come first in
        // the list.
        if (m_builtinFrames) {
            for (const BuiltinPlugin& frame : m_builtinFrames())
                m_plugins->Add(std::make_shared<TBasePlugin>(frame.info, frame.maker));
        }
        // Plug-in settings are applied only while building, so they come from the sections in hand
        // at first use.
        if (m_pluginSettings)
            m_plugins->LoadSettings(*m_pluginSettings);
    }
    return *m_plugins;
}

void TfrmRelayConfig::alNewExecute()
{
    if (!m_relays)
        return;
    IPluginList& list = plugins();
    // The new relay takes the first index past the count: with Count 3 it becomes "Relay3".
    const QString name = QStringLiteral("Relay%1").arg(m_count);
    // A section found beyond the count belongs to no relay: a new relay
    // starts from the page's defaults with no identity, never from what an
    // earlier relay left there.
    m_relays->RemoveSection(name);
    const ConfigDocPtr relay = m_relays->GetSection(name);
    const IPluginPtr plugin = SelectPlugin(list, QStringLiteral("Select plugin"));
    // The selection dialog may have built the plug-in list, so New's state is checked again.
    UpdateActions();
    if (!plugin)
        return;
    const PluginInstancePtr instance = plugin->CreateInstance();
    auto* settings = dynamic_cast<IPluginConfig*>(instance.get());
    // On cancel or a plug-in that does not configure relays, the count stays and the section is
    // removed again on the next New.
    if (!settings || !settings->Configure(*relay))
        return;
    ++m_count;
    // The plug-in's identity is stored so Config can find the same plug-in later.
    relay->WriteString(QStringLiteral("PluginGUID"), plugin->GetGUID());
    addRow(name);
    // The new row is the last one and is selected so it can be configured straight away.
    m_lvRelays->setCurrentItem(m_lvRelays->topLevelItem(m_lvRelays->topLevelItemCount() - 1));
    Refresh();
}

void TfrmRelayConfig::alConfigExecute()
{
    QTreeWidgetItem* row = m_lvRelays->currentItem();
    if (!row || !m_relays)
        return;
    const ConfigDocPtr relay = m_relays->GetSection(row->data(kColour, kConfigRoot).toString());
    const IPluginPtr plugin = plugins().FindByGUID(
        relay->ReadString(QStringLiteral("PluginGUID"), QStringLiteral("Invalid")));
    if (!plugin)
        return;
    const PluginInstancePtr instance = plugin->CreateInstance();
    auto* settings = dynamic_cast<IPluginConfig*>(instance.get());
    if (settings && settings->Configure(*relay)) {
        // The row is read again from the section, since the plug-in may have changed any of its
        // keys or its colour.
        updateRow(row);
        Refresh();
    }
}

void TfrmRelayConfig::alDeleteExecute()
{
    QTreeWidgetItem* row = m_lvRelays->currentItem();
    if (!row || !m_relays)
        return;
    if (QMessageBox::warning(this, QStringLiteral("Delete"),
                             QStringLiteral("Are you sure you want to remove this Relay?"),
                             QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const QString name = row->data(kColour, kConfigRoot).toString();
    const QString instanceId = row->data(kColour, kInstanceId).toString();
    // A live relay keeps its section with its identity negated, "12" becoming "-12"; Load then
    // skips it and Count is unchanged.
    if (instanceId.toLongLong() > 0) {
        m_relays->GetSection(name)->WriteString(QStringLiteral("InstanceID"),
                                                QLatin1Char('-') + instanceId);
        delete row;
        Refresh();
        return;
    }
    // The index is read after the five letters of "Relay", so "Relay4" gives 4.
    dropNeverLive(int(name.mid(5).toLongLong()));
}

// A relay added in this edit has no live identity to negate: its section
// is taken out, the later ones moving up, or the live list would create it.
void TfrmRelayConfig::dropNeverLive(int index)
{
    // With index 1 and Count 4, Relay1 takes Relay2's text and Relay2 takes Relay3's; every later
    // section moves, those marked for removal included.
    for (std::int64_t n = index; n + 1 < m_count; ++n) {
        m_relays->GetSection(QStringLiteral("Relay%1").arg(n))
            ->SetSectionText(
                m_relays->GetSection(QStringLiteral("Relay%1").arg(n + 1))->GetSectionText());
    }
    // The last section is now a duplicate of the one before it and is removed.
    m_relays->RemoveSection(QStringLiteral("Relay%1").arg(m_count - 1));
    --m_count;
    // The lowered count is written first so the reload lists the shifted sections under their new
    // names.
    Save();
    Load(m_relays, m_pluginSettings);
}

} // namespace kelvo
