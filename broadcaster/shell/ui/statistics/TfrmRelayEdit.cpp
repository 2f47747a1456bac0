/*
 * Shows the relay list as a table, with a check box on each row that puts that relay on the graph,
 * and actions to add, configure, delete and force-update relays. SetRelays stores the list and its
 * relay kinds; Attach builds the rows; Detach drops them together with the cached configuration
 * pages. RefreshItems rewrites the row texts in place and rebuilds only when the number of rows
 * differs. Adding and configuring edit a relay through a scratch XML document passed to the
 * configuration page found by the relay kind's GUID, and each user change ends in settingsChanged,
 * which calls OnSettingsChanged.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelayEdit.h"

#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/ui/common/RelayColor.h"
#include "broadcaster/shell/ui/pluginhost/TfoPluginList.h"
#include "broadcaster/streaming/relays/TRelayList.h"
#include "platform/core/Error.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// The data role on column 0 that holds the relay's instance id as text.
constexpr int kIdentityRole = Qt::UserRole;

// One list column: its header caption and its fixed width.
struct Column
{
    const char* caption;
    int width; // 0: sized to its contents
};
// Viewers and bitrate texts ("12/Unlimited", "128 kbps") are sized to fit.
constexpr Column kColumns[] = {{"", 34},       {"#", 25},      {"Viewers", 0},
                               {"High", 36},   {"Format", 50}, {"Bitrate", 0},
                               {"Server", 70}, {"Status", 0},  {"Details", 0}};

} // namespace

QStringList TfrmRelayEdit::RowTexts(const IRelay& relay, int index)
{
    // A maximum of zero or less shows as Unlimited: 12 viewers with a maximum of 0 gives
    // "12/Unlimited", and with a maximum of 50 gives "12/50".
    const int max = relay.GetViewersMax();
    // These texts fill columns 1 onward, and rows are numbered from 1; column 0 holds only the
    // swatch and the check box, which fillRow sets.
    return {QString::number(index + 1),
            QStringLiteral("%1/%2")
                .arg(relay.GetViewers())
                .arg(max <= 0 ? QStringLiteral("Unlimited") : QString::number(max)),
            QString::number(relay.GetViewersHigh()),
            relay.GetFormat(),
            QStringLiteral("%1 kbps").arg(relay.GetBitrate()),
            relay.GetServer(),
            QStringLiteral("%1 (%2)").arg(relay.IsActive() ? QStringLiteral("Active")
                                                           : QStringLiteral("Inactive"),
                                          relay.GetStatus()),
            relay.GetDetails()};
}

TfrmRelayEdit::TfrmRelayEdit(ConfigPages pages, QWidget* parent)
    : QFrame(parent), m_pages(std::move(pages)), m_lvRelays(new QTreeWidget(this)),
      m_puRelays(new QMenu(this))
{
    setObjectName(QStringLiteral("frmRelayEdit1"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xEE, 0xEA, 0xDB));
    setPalette(colours);

    buildActions();
    buildList();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    // The tool bar is found by the object name that buildToolBar gives it, so that name and this
    // lookup must stay the same.
    layout->addWidget(findChild<QToolBar*>(QStringLiteral("ToolBar1")));
    layout->addWidget(m_lvRelays);
    // No list or relay kinds are set yet, so this starts with every action disabled.
    UpdateActions();
}

void TfrmRelayEdit::buildActions()
{
    m_alNew = makeAction("alNew", QStringLiteral("New"), QStringLiteral("Add new relay"),
                         QKeySequence(Qt::Key_Insert));
    m_alDelete = makeAction("alDelete", QStringLiteral("Delete"),
                            QStringLiteral("Delete selected relay"), QKeySequence::Delete);
    m_alConfig =
        makeAction("alConfig", QStringLiteral("Config"), QStringLiteral("Configure selected relay"),
                   QKeySequence(Qt::Key_Return));
    m_alUpdate = makeAction("alUpdate", QStringLiteral("Force update"),
                            QStringLiteral("Force all relays to grab statistics"),
                            QKeySequence(Qt::Key_F10));
    connect(m_alNew, &QAction::triggered, this, &TfrmRelayEdit::alNewExecute);
    connect(m_alConfig, &QAction::triggered, this, &TfrmRelayEdit::alConfigExecute);
    connect(m_alDelete, &QAction::triggered, this, &TfrmRelayEdit::alDeleteExecute);
    connect(m_alUpdate, &QAction::triggered, this, &TfrmRelayEdit::alUpdateExecute);

    m_puRelays->setObjectName(QStringLiteral("puRelays"));
    m_puRelays->addActions({m_alNew, m_alDelete});
    m_puRelays->addSeparator();
    m_puRelays->addActions({m_alConfig, m_alUpdate});
    m_puRelays->setDefaultAction(m_alConfig);
    // Enabled states are worked out again just before the menu opens.
    connect(m_puRelays, &QMenu::aboutToShow, this, &TfrmRelayEdit::UpdateActions);
}

void TfrmRelayEdit::buildList()
{
    m_lvRelays->setObjectName(QStringLiteral("lvRelays"));
    m_lvRelays->setRootIsDecorated(false);
    m_lvRelays->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvRelays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvRelays->setContextMenuPolicy(Qt::CustomContextMenu);
    m_lvRelays->setColumnCount(int(std::size(kColumns)));
    QStringList captions;
    for (const Column& column : kColumns)
        captions.append(QLatin1String(column.caption));
    m_lvRelays->setHeaderLabels(captions);
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        if (kColumns[i].width > 0)
            m_lvRelays->setColumnWidth(i, kColumns[i].width);
        else
            m_lvRelays->header()->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
    connect(m_lvRelays, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_puRelays->popup(m_lvRelays->viewport()->mapToGlobal(at));
    });
    // itemChanged fires on any change to a row, including a check box toggle. Rebuild and
    // RefreshItems block the list's signals, so their own writes never reach this handler.
    connect(m_lvRelays, &QTreeWidget::itemChanged, this, &TfrmRelayEdit::lvRelaysClick);
    connect(m_lvRelays, &QTreeWidget::itemSelectionChanged, this, &TfrmRelayEdit::UpdateActions);
    // A double-click runs Config, which acts on the current row.
    connect(m_lvRelays, &QTreeWidget::itemDoubleClicked, m_alConfig, &QAction::trigger);
}

TfrmRelayEdit::~TfrmRelayEdit() = default;

QAction* TfrmRelayEdit::makeAction(const char* name, const QString& text, const QString& hint,
                                   const QKeySequence& key)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(key);
    // Shortcuts fire only while focus is in this frame or its children, so Insert, Delete, Return
    // and F10 act nowhere else in the window.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

void TfrmRelayEdit::buildToolBar()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menuButton = new QToolButton(toolBar);
    menuButton->setText(QStringLiteral("Menu"));
    menuButton->setMenu(m_puRelays);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(menuButton);
    toolBar->addSeparator();
    toolBar->addActions({m_alNew, m_alConfig, m_alDelete});
    toolBar->addSeparator();
    toolBar->addAction(m_alUpdate);
}

void TfrmRelayEdit::SetRelays(TRelayList* relays, IPluginList* relayKinds)
{
    m_relays = relays;
    m_relayKinds = relayKinds;
}

void TfrmRelayEdit::Attach()
{
    Rebuild();
}

void TfrmRelayEdit::Detach()
{
    m_relays = nullptr;
    m_relayKinds = nullptr;
    // Dropping the cached pages makes the next configPages call scan and load them again.
    m_configPlugins.reset();
    m_lvRelays->clear();
    UpdateActions();
}

void TfrmRelayEdit::RefreshItems()
{
    if (!m_relays)
        return;
    // A different count means relays were added or removed, so the rows are rebuilt instead of
    // overwritten.
    if (m_lvRelays->topLevelItemCount() != m_relays->Count()) {
        Rebuild();
        return;
    }
    // Blocks itemChanged, so rewriting the check boxes is not taken for a user toggle.
    const QSignalBlocker quiet(m_lvRelays);
    try {
        for (int i = 0; i < m_relays->Count(); ++i)
            fillRow(*m_lvRelays->topLevelItem(i), *m_relays->GetItem(i), i);
    } catch (const std::exception&) {
        // The next refresh repairs the view.
    }
}

void TfrmRelayEdit::Rebuild()
{
    // Remembers the current row by index so it can be selected again after the rows are rebuilt;
    // the index is -1 when there is no current row.
    const int selected = m_lvRelays->indexOfTopLevelItem(m_lvRelays->currentItem());
    {
        const QSignalBlocker quiet(m_lvRelays);
        m_lvRelays->clear();
        // m_relays is tested inside the loop, so a detached frame just ends up with an empty list.
        for (int i = 0; m_relays && i < m_relays->Count(); ++i) {
            auto* row = new QTreeWidgetItem(m_lvRelays);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            fillRow(*row, *m_relays->GetItem(i), i);
        }
        if (selected >= 0 && selected < m_lvRelays->topLevelItemCount())
            m_lvRelays->setCurrentItem(m_lvRelays->topLevelItem(selected));
    }
    UpdateActions();
}

void TfrmRelayEdit::fillRow(QTreeWidgetItem& row, const IRelay& relay, int index)
{
    const QStringList texts = RowTexts(relay, index);
    for (int i = 0; i < texts.size(); ++i)
        row.setText(i + 1, texts.at(i));
    row.setData(0, kIdentityRole, QStringLiteral("InstanceID=%1").arg(relay.GetInstanceID()));
    row.setIcon(0, QIcon(QPixmap::fromImage(relaySwatch(relay.GetColor()))));
    row.setCheckState(0, relay.GetShowOnGraph() ? Qt::Checked : Qt::Unchecked);
}

void TfrmRelayEdit::UpdateActions()
{
    // Config and Delete need a current row that is also selected; New needs at least one relay
    // kind to choose from.
    const bool selected =
        m_relays && m_lvRelays->currentItem() != nullptr && m_lvRelays->currentItem()->isSelected();
    m_alNew->setEnabled(m_relayKinds && m_relayKinds->Count() > 0);
    m_alConfig->setEnabled(selected);
    m_alDelete->setEnabled(selected);
    m_alUpdate->setEnabled(m_relays && m_relays->Count() > 0);
}

void TfrmRelayEdit::lvRelaysClick()
{
    bool changed = false;
    // Reads every row's check box, not just the one that changed, and pairs rows with relays by
    // index; rows beyond the shorter of the two counts are skipped.
    for (int i = 0; m_relays && i < m_relays->Count() && i < m_lvRelays->topLevelItemCount(); ++i) {
        const IRelayPtr relay = m_relays->GetItem(i);
        const bool shown = m_lvRelays->topLevelItem(i)->checkState(0) == Qt::Checked;
        // changed records whether any relay's flag actually differed, so settingsChanged runs only
        // on a real toggle.
        changed = changed || relay->GetShowOnGraph() != shown;
        relay->SetShowOnGraph(shown);
    }
    UpdateActions();
    if (changed)
        settingsChanged();
}

void TfrmRelayEdit::selectRow(int index)
{
    QTreeWidgetItem* row = m_lvRelays->topLevelItem(index);
    if (!row)
        return;
    m_lvRelays->setCurrentItem(row);
    row->setSelected(true);
    UpdateActions();
}

// The relay list has changed whether or not the settings could be written.
void TfrmRelayEdit::settingsChanged()
{
    // Only Error is caught and shown here; any other exception from the handler reaches the
    // caller.
    try {
        if (OnSettingsChanged)
            OnSettingsChanged();
    } catch (const Error& e) {
        QMessageBox::critical(this, QStringLiteral("Relays"), e.text());
    }
}

IPluginListPtr TfrmRelayEdit::configPages()
{
    // Built once and cached until Detach: it scans the plug-in folder for files matching
    // cfg_relay_*.*, adds the built-in pages, and then, if a settings document is set, loads their
    // settings from its Qor/Plugins/Relays section.
    if (!m_configPlugins) {
        m_configPlugins =
            std::make_shared<TPluginList>(m_pages.pluginFolder, QStringLiteral("cfg_relay_*.*"));
        m_configPlugins->Scan();
        for (const BuiltinPlugin& builtin : m_pages.builtins)
            m_configPlugins->Add(std::make_shared<TBasePlugin>(builtin.info, builtin.maker));
        if (m_config) {
            m_configPlugins->LoadSettings(*m_config->GetSection(QStringLiteral("Qor"))
                                               ->GetSection(QStringLiteral("Plugins"))
                                               ->GetSection(QStringLiteral("Relays")));
        }
    }
    return m_configPlugins;
}

// A page that cannot be made or shown is told; the relay stays as it was.
// The dialogs have no parent and this frame is watched while they run: the
// program may end and free the window meanwhile.
void TfrmRelayEdit::alConfigExecute()
{
    const int index = m_lvRelays->indexOfTopLevelItem(m_lvRelays->currentItem());
    if (!m_relays || index < 0 || index >= m_relays->Count())
        return;
    try {
        const IRelayPtr relay = m_relays->GetItem(index);
        const IPluginListPtr pages = configPages();
        // The relay saves into a document held in memory; the page edits that copy, and the relay
        // reloads it only when Configure returns true, so a cancelled dialog changes nothing.
        TConfigDoc_XML scratch{QString()};
        relay->Save(scratch);
        const IPluginPtr page =
            pages->FindByGUID(QString::fromLatin1(relay->GetPluginInfo()->GUID));
        // A relay whose kind has no page does nothing and shows no message.
        if (!page)
            return;
        const auto config = std::dynamic_pointer_cast<IPluginConfig>(page->CreateInstance());
        // Taken before the dialog runs. m_relays is checked again afterwards because Detach clears
        // it.
        const QPointer<TfrmRelayEdit> alive(this);
        if (config && config->Configure(scratch) && alive && m_relays) {
            relay->Load(scratch);
            Rebuild();
            settingsChanged();
        }
    } catch (const Error& e) {
        QMessageBox::critical(this, QStringLiteral("Relays"), e.text());
    }
}

void TfrmRelayEdit::alNewExecute()
{
    if (!m_relays)
        return;
    try {
        // Held here: the window may go while the chooser or the page is open.
        const IPluginListPtr pages = configPages();
        TConfigDoc_XML scratch{QString()};
        const QPointer<TfrmRelayEdit> alive(this);
        // Lets the user choose a relay kind among the pages; a null result means none was chosen.
        const IPluginPtr page = SelectPlugin(*pages, QStringLiteral("Select plugin"));
        if (!page || !alive)
            return;
        const auto config = std::dynamic_pointer_cast<IPluginConfig>(page->CreateInstance());
        if (config && config->Configure(scratch) && alive && m_relays) {
            // The new relay is made from the chosen page's GUID and the settings that page wrote.
            m_relays->AddFromPlugin(page->GetGUID(), scratch);
            Rebuild();
            // Config and Delete act on the relay just added.
            selectRow(m_relays->Count() - 1);
            settingsChanged();
        }
    } catch (const Error& e) {
        QMessageBox::critical(this, QStringLiteral("Relays"), e.text());
    }
}

void TfrmRelayEdit::alDeleteExecute()
{
    const int index = m_lvRelays->indexOfTopLevelItem(m_lvRelays->currentItem());
    if (!m_relays || index < 0 || index >= m_relays->Count())
        return;
    // The relay is taken before the box is shown, so removal acts on this relay and not on
    // whichever row holds the index afterwards.
    const IRelayPtr relay = m_relays->GetItem(index);
    const QPointer<TfrmRelayEdit> alive(this);
    // The box has no parent. alive and m_relays are checked again because the window may be freed
    // or detached while the box is open.
    if (QMessageBox::warning(nullptr, QStringLiteral("Relays"),
                             QStringLiteral("Are you sure you want to remove this Relay?"),
                             QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes ||
        !alive || !m_relays)
        return;
    m_relays->Remove(relay);
    // Clears the current row so that Rebuild does not select the index that now holds another
    // relay.
    m_lvRelays->setCurrentItem(nullptr);
    Rebuild();
    settingsChanged();
}

void TfrmRelayEdit::alUpdateExecute()
{
    if (m_relays)
        m_relays->UpdateAll();
}

} // namespace kelvo
