/*
 * Shows the encoders of a TEncoderList as one row each (number, format, status and status text)
 * and drives them through one set of actions shared by a toolbar, a popup menu and list shortcuts.
 * Init attaches the list and Done detaches it; while detached the list handlers return early. Each
 * row stores its encoder's instance ID, so a selection maps back to the encoder itself rather than
 * to a position. Settings pages come from config plugins loaded on first use and edit a scratch
 * XML document that is then handed to the list. UpdateActions recomputes the actions' enabled
 * state after selection changes, refreshes and before the menu opens.
 */
#include "broadcaster/shell/ui/encoders/TfrmEncoders.h"

#include "broadcaster/engine/TEncoderList.h"
#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/shell/ui/common/ReportErrors.h"
#include "broadcaster/shell/ui/common/TfrmVUMeterEncoders.h"
#include "broadcaster/shell/ui/encoders/EncoderConfigPlugins.h"
#include "broadcaster/shell/ui/encoders/TfrmScriptGUI.h"
#include "broadcaster/shell/ui/pluginhost/TfoPluginList.h"
#include "platform/core/Error.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// Column 0 of each row holds the encoder's instance ID under this role; SelectedEncoder reads it
// back.
constexpr int kIdRole = Qt::UserRole;
const QString kSelectPlugin = QStringLiteral("Select plugin");

// Holds the encoder list's lock for one scope.
class ListGuard
{
public:
    explicit ListGuard(TEncoderList& list) : m_list(list) { m_list.Lock(); }
    ~ListGuard() { m_list.Unlock(); }
    ListGuard(const ListGuard&) = delete;
    ListGuard& operator=(const ListGuard&) = delete;

private:
    TEncoderList& m_list;
};

// Returns true only for Yes; Cancel is the default button, so Enter or Escape leaves the encoder
// in place.
bool confirmDelete(QWidget* parent)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("Are you sure you want to remove this encoder?"),
                    QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    yes->setObjectName(QStringLiteral("btYes"));
    box.addButton(QMessageBox::Cancel)->setObjectName(QStringLiteral("btCancel"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

TfrmEncoders::TfrmEncoders(EncodersFrameServices services, QWidget* parent)
    : QFrame(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmEncoders1"));
    m_lvEncoders = new QTreeWidget(this);
    m_lvEncoders->setObjectName(QStringLiteral("lvEncoders"));
    m_lvEncoders->setRootIsDecorated(false);
    m_lvEncoders->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single selection matters because SelectedEncoder uses only the first selected item.
    m_lvEncoders->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvEncoders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvEncoders->setHeaderLabels({"#", "Format", "Status", "Description"});
    m_lvEncoders->setColumnWidth(0, 30);
    m_lvEncoders->setColumnWidth(1, 150);
    m_lvEncoders->setColumnWidth(2, 70);
    m_lvEncoders->header()->setStretchLastSection(true);
    m_lvEncoders->setContextMenuPolicy(Qt::CustomContextMenu);

    // The script panel starts hidden; alHideShowScripts toggles it and its send requests go to
    // sendScript.
    m_frmScriptGUI1 = new TfrmScriptGUI(this);
    m_frmScriptGUI1->hide();
    connect(m_frmScriptGUI1, &TfrmScriptGUI::sendRequested, this, &TfrmEncoders::sendScript);

    m_pRight = new QWidget(this);
    m_pRight->setObjectName(QStringLiteral("pRight"));
    m_pRight->setFixedWidth(56);
    m_frmVUMeter1 = new TfrmVUMeterEncoders(m_pRight);
    auto* rightLayout = new QVBoxLayout(m_pRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_frmVUMeter1);

    // Order matters: makeAction adds each action to m_lvEncoders, so the list must exist first,
    // and buildToolBar creates m_puEncoders, which buildMenu then fills.
    buildActions();
    buildToolBar();
    buildMenu();
    connect(m_lvEncoders, &QTreeWidget::itemSelectionChanged, this, &TfrmEncoders::UpdateActions);
    // Enter on a row and a double click configure it.
    connect(m_lvEncoders, &QTreeWidget::activated, this, [this] { alConfigExecute(); });
    // Actions are recomputed before the popup so their enabled state matches the current
    // selection.
    connect(m_lvEncoders, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        m_puEncoders->popup(m_lvEncoders->viewport()->mapToGlobal(at));
    });

    auto* centre = new QVBoxLayout;
    centre->addWidget(m_lvEncoders, 1);
    centre->addWidget(m_frmScriptGUI1);
    auto* body = new QHBoxLayout;
    body->addLayout(centre, 1);
    body->addWidget(m_pRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar1);
    layout->addLayout(body, 1);
    UpdateActions();
}

TfrmEncoders::~TfrmEncoders()
{
    // Detaches from the list and stops the VU meter before the child widgets are destroyed.
    Done();
}

QAction* TfrmEncoders::makeAction(const char* name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // The shortcuts work while the list has the focus, as the popup's do, so
    // Enter in the script panel never opens a settings page.
    action->setShortcutContext(Qt::WidgetShortcut);
    // Adding the action to the list widget is what lets its Qt::WidgetShortcut fire while the list
    // has the focus.
    m_lvEncoders->addAction(action);
    return action;
}

void TfrmEncoders::buildActions()
{
    m_alNew = makeAction("alNew", QStringLiteral("New"), QStringLiteral("Add new encoder"));
    m_alNew->setShortcut(Qt::Key_Insert);
    m_alConfig = makeAction("alConfig", QStringLiteral("Config"),
                            QStringLiteral("Configure currently selected encoder"));
    m_alDelete = makeAction("alDelete", QStringLiteral("Delete"),
                            QStringLiteral("Remove currently selected encoder"));
    m_alDelete->setShortcut(Qt::Key_Delete);
    m_alStart = makeAction("alStart", QStringLiteral("Start"),
                           QStringLiteral("Start currently selected encoder"));
    m_alStart->setShortcut(Qt::Key_F9);
    m_alStop = makeAction("alStop", QStringLiteral("Stop"),
                          QStringLiteral("Stop currently selected encoder"));
    m_alStop->setShortcut(Qt::Key_F10);
    m_alStartAll =
        makeAction("alStartAll", QStringLiteral("Start all"), QStringLiteral("Start all encoders"));
    m_alStartAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    m_alStopAll = makeAction("alStopAll", QStringLiteral("Stop all"),
                             QStringLiteral("Stop all inactive encoders"));
    m_alStopAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
    m_alSelectSoundCard = makeAction("alSelectSoundCard", QStringLiteral("Soundcard"),
                                     QStringLiteral("Record sound from soundcard"));
    m_alSelectAudioPipe = makeAction("alSelectAudioPipe", QStringLiteral("Audio pipeline"),
                                     QStringLiteral("Select Audio DSP Pipeline as input source"));
    m_alHideShowScripts = makeAction("alHideShowScripts", QStringLiteral("Hide / Show scripts"),
                                     QStringLiteral("Hide / Show scripting interface"));
    // These show a state: the two source actions mirror GetRecording, and the scripts action
    // mirrors the panel's visibility.
    for (QAction* a : {m_alSelectSoundCard, m_alSelectAudioPipe, m_alHideShowScripts})
        a->setCheckable(true);

    connect(m_alNew, &QAction::triggered, this, &TfrmEncoders::alNewExecute);
    connect(m_alConfig, &QAction::triggered, this, &TfrmEncoders::alConfigExecute);
    connect(m_alDelete, &QAction::triggered, this, &TfrmEncoders::alDeleteExecute);
    connect(m_alStart, &QAction::triggered, this, &TfrmEncoders::alStartExecute);
    connect(m_alStop, &QAction::triggered, this, &TfrmEncoders::alStopExecute);
    connect(m_alStartAll, &QAction::triggered, this, &TfrmEncoders::alStartAllExecute);
    connect(m_alStopAll, &QAction::triggered, this, &TfrmEncoders::alStopAllExecute);
    connect(m_alSelectSoundCard, &QAction::triggered, this,
            &TfrmEncoders::alSelectSoundCardExecute);
    connect(m_alSelectAudioPipe, &QAction::triggered, this,
            &TfrmEncoders::alSelectAudioPipeExecute);
    connect(m_alHideShowScripts, &QAction::triggered, this,
            &TfrmEncoders::alHideShowScriptsExecute);
}

void TfrmEncoders::buildToolBar()
{
    m_toolBar1 = new QToolBar(this);
    m_toolBar1->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menuButton = new QToolButton(m_toolBar1);
    menuButton->setObjectName(QStringLiteral("ToolButton10"));
    menuButton->setText(QStringLiteral("Menu"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    m_toolBar1->addWidget(menuButton);
    m_toolBar1->addSeparator();
    m_toolBar1->addActions({m_alNew, m_alConfig, m_alDelete});
    m_toolBar1->addSeparator();
    m_toolBar1->addActions({m_alStart, m_alStop});
    // The separator's action is kept so Init can hide it along with the source actions.
    m_toolButton3 = m_toolBar1->addSeparator();
    m_toolBar1->addAction(m_alSelectAudioPipe);
    m_toolBar1->addAction(m_alSelectSoundCard);
    m_toolButton4 = m_toolBar1->addSeparator();
    m_toolBar1->addAction(m_alHideShowScripts);
    // An expanding spacer pushes the version label to the right edge.
    auto* spacer = new QWidget(m_toolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar1->addWidget(spacer);
    m_lbVersion = new QLabel(m_toolBar1);
    m_lbVersion->setObjectName(QStringLiteral("lbVersion"));
    m_lbVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lbVersion->setContentsMargins(0, 0, 8, 0);
    m_toolBar1->addWidget(m_lbVersion);
    // The menu is created here and filled by buildMenu; the Menu button opens it on press because
    // of InstantPopup.
    m_puEncoders = new QMenu(this);
    menuButton->setMenu(m_puEncoders);
}

void TfrmEncoders::buildMenu()
{
    m_puEncoders->setObjectName(QStringLiteral("puEncoders"));
    m_puEncoders->addActions({m_alNew, m_alConfig, m_alDelete});
    m_puEncoders->addSeparator();
    m_puEncoders->addActions({m_alStart, m_alStop});
    m_puEncoders->addSeparator();
    m_puEncoders->addActions({m_alStartAll, m_alStopAll});
    m_menuLine1 = m_puEncoders->addSeparator();
    m_menuLine1->setVisible(false);
    m_source1 = m_puEncoders->addMenu(QStringLiteral("Select source"));
    m_source1->setObjectName(QStringLiteral("Source1"));
    m_source1->addAction(m_alSelectAudioPipe);
    m_source1->addAction(m_alSelectSoundCard);
    // The submenu's own action is kept so Init can hide the whole Select source entry.
    m_source1Action = m_source1->menuAction();
    connect(m_puEncoders, &QMenu::aboutToShow, this, &TfrmEncoders::UpdateActions);
}

void TfrmEncoders::Init(TEncoderList& encoders)
{
    // Must be set before RefreshList, which returns early while no list is attached.
    m_encoders = &encoders;
    RefreshList();
    m_lbVersion->setText(QString::fromLatin1(kVersion));
    // The encoders always take the main audio pipeline here.
    for (QAction* hidden :
         {m_alSelectSoundCard, m_alSelectAudioPipe, m_toolButton3, m_source1Action})
        hidden->setVisible(false);
    // Forces the pipeline as input to match the hidden source actions; a failure is reported, not
    // thrown, so the frame still finishes Init.
    ReportErrors(this, [this] { m_encoders->SetRecording(false); });
    m_frmVUMeter1->Init(encoders);
}

void TfrmEncoders::Done()
{
    // The VU meter is stopped first; resetting m_configPlugins makes the next EnsureConfigPlugins
    // scan again.
    m_frmVUMeter1->Done();
    m_lvEncoders->clear();
    m_encoders = nullptr;
    m_configPlugins.reset();
}

// Builds the config plugin list once: scanned plugins matching cfg_encoder_* in the plugin folder,
// then the built-in ones, then settings from Qor/Plugins/Encoders. m_configPlugins is assigned
// only after every step succeeds, so a throw leaves it empty and the next call retries.
void TfrmEncoders::EnsureConfigPlugins()
{
    if (m_configPlugins)
        return;
    auto plugins =
        std::make_shared<TPluginList>(m_services.pluginFolder, QStringLiteral("cfg_encoder_*"));
    plugins->Scan();
    for (const BuiltinPlugin& builtin : builtinEncoderConfigPlugins(m_services.programFolder))
        plugins->Add(std::make_shared<TBasePlugin>(builtin.info, builtin.maker));
    plugins->LoadSettings(*m_services.config.GetSection(QStringLiteral("Qor"))
                               ->GetSection(QStringLiteral("Plugins"))
                               ->GetSection(QStringLiteral("Encoders")));
    m_configPlugins = plugins;
}

void TfrmEncoders::RefreshList()
{
    if (!m_encoders)
        return;
    // The row position, not the encoder, is restored afterwards. With the third of four rows
    // selected and another encoder removed elsewhere, index 2 is still in range and the third row
    // is reselected. alDeleteExecute clears the selection first, so after a delete no row is
    // reselected.
    const QModelIndex selected = m_lvEncoders->currentIndex();
    const int row = m_lvEncoders->selectionModel()->hasSelection() ? selected.row() : -1;
    // Painting is held off while every row is rebuilt.
    m_lvEncoders->setUpdatesEnabled(false);
    m_lvEncoders->clear();
    {
        // The list's lock keeps Count and GetItem consistent; each encoder's own lock makes its
        // three texts come from one state.
        ListGuard guard(*m_encoders);
        const int count = m_encoders->Count();
        for (int i = 0; i < count; ++i) {
            const IEncoderPtr encoder = m_encoders->GetItem(i);
            encoder->Lock();
            auto* item = new QTreeWidgetItem({QString::number(i + 1), encoder->GetFormat(),
                                              encoder->GetStatus(), encoder->GetStatusText()});
            encoder->Unlock();
            item->setData(0, kIdRole, m_encoders->InstanceID(encoder));
            // A reason longer than the column is read whole in the tip.
            item->setToolTip(3, item->text(3));
            m_lvEncoders->addTopLevelItem(item);
        }
    }
    m_lvEncoders->setUpdatesEnabled(true);
    if (row >= 0 && row < m_lvEncoders->topLevelItemCount())
        m_lvEncoders->setCurrentItem(m_lvEncoders->topLevelItem(row));
    UpdateActions();
}

// Updates texts in place by position, keeping selection and scroll. Only min(list count, row
// count) rows are touched: with five encoders and four rows, the fifth shows only after
// RefreshList.
void TfrmEncoders::RefreshStatus()
{
    if (!m_encoders)
        return;
    try {
        // The guard lives inside the try, so a throw from any encoder still unlocks the list
        // before the handler runs, and UpdateActions still runs after it.
        ListGuard guard(*m_encoders);
        const bool recording = m_encoders->GetRecording();
        // Resets the checkable source actions from the list, undoing the toggle a click makes when
        // switching fails.
        m_alSelectSoundCard->setChecked(recording);
        m_alSelectAudioPipe->setChecked(!recording);
        const int rows = std::min(m_encoders->Count(), m_lvEncoders->topLevelItemCount());
        for (int i = 0; i < rows; ++i) {
            const IEncoderPtr encoder = m_encoders->GetItem(i);
            QTreeWidgetItem* item = m_lvEncoders->topLevelItem(i);
            item->setText(1, encoder->GetFormat());
            item->setText(2, encoder->GetStatus());
            item->setText(3, encoder->GetStatusText());
            item->setToolTip(3, item->text(3));
        }
    } catch (const std::exception&) {
        // A failing encoder must not stop the refresh of the others next time.
    }
    UpdateActions();
}

// Returns null when detached, when nothing is selected, or when the stored ID is not an integer
// above 0; otherwise the list resolves the ID.
IEncoderPtr TfrmEncoders::SelectedEncoder() const
{
    if (!m_encoders)
        return nullptr;
    const QList<QTreeWidgetItem*> selected = m_lvEncoders->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    bool ok = false;
    const std::int32_t id = selected.constFirst()->data(0, kIdRole).toInt(&ok);
    return ok && id > 0 ? m_encoders->FindByInstanceID(id) : nullptr;
}

void TfrmEncoders::UpdateActions()
{
    const IPluginListPtr plugins = m_encoders ? m_encoders->GetPlugins() : nullptr;
    // New needs at least one encoder plugin in the list's plugin list.
    m_alNew->setEnabled(plugins && plugins->Count() > 0);
    const bool any = m_encoders && m_encoders->Count() > 0;
    m_alStopAll->setEnabled(any);
    m_alStartAll->setEnabled(any);
    const IEncoderPtr encoder = SelectedEncoder();
    m_alConfig->setEnabled(encoder != nullptr);
    m_alDelete->setEnabled(encoder != nullptr);
    // Start is enabled only for a selected inactive encoder and Stop only for an active one;
    // nothing selected disables both.
    const bool active = encoder && encoder->IsActive();
    m_alStart->setEnabled(encoder && !active);
    m_alStop->setEnabled(active);
    // The sound card action's checked state is taken as given and the pipeline action is set to
    // its inverse; the tooltip names what the next click will do.
    const bool recording = m_alSelectSoundCard->isChecked();
    m_alSelectAudioPipe->setChecked(!recording);
    m_alSelectSoundCard->setToolTip(recording ? QStringLiteral("Stop Recording from soundcard")
                                              : QStringLiteral("Start Recording from soundcard"));
}

void TfrmEncoders::alNewExecute()
{
    if (!m_encoders)
        return;
    // Any throw inside shows an error and leaves the list unchanged; a cancelled plugin choice or
    // settings page returns without a message.
    ReportErrors(this, [this] {
        EnsureConfigPlugins();
        // The new encoder's settings live in memory until the list takes them.
        const auto scratch = std::make_shared<TConfigDoc_XML>(QString());
        const IPluginPtr chosen = SelectPlugin(*m_configPlugins, kSelectPlugin);
        if (!chosen)
            return;
        const PluginInstancePtr instance = chosen->CreateInstance();
        auto* config = dynamic_cast<IPluginConfig*>(instance.get());
        if (!config)
            throw Error(QStringLiteral("%1 has no settings page").arg(chosen->GetName()));
        if (!config->Configure(*scratch))
            return;
        // AddFromPlugin returning false is turned into an error naming the plugin.
        if (!m_encoders->AddFromPlugin(chosen->GetGUID(), *scratch))
            throw Error(QStringLiteral("%1 encoders cannot be created by this version")
                            .arg(chosen->GetName()));
        RefreshList();
        settingsChanged();
    });
}

void TfrmEncoders::alConfigExecute()
{
    const IEncoderPtr encoder = SelectedEncoder();
    if (!encoder)
        return;
    // Saving the encoder into the scratch document first makes the settings page open with its
    // current values.
    ReportErrors(this, [this, &encoder] {
        EnsureConfigPlugins();
        const auto scratch = std::make_shared<TConfigDoc_XML>(QString());
        encoder->Save(*scratch);
        const IPluginPtr plugin =
            m_configPlugins->FindByGUID(QString::fromLatin1(encoder->GetPluginInfo().GUID));
        // An encoder whose plugin is not among the config plugins has no page, so nothing happens.
        if (!plugin)
            return;
        const PluginInstancePtr instance = plugin->CreateInstance();
        auto* config = dynamic_cast<IPluginConfig*>(instance.get());
        if (!config || !config->Configure(*scratch))
            return;
        // Under the list's lock; an entry whose stored settings were refused
        // at start is made anew with the edited ones.
        m_encoders->Reload(encoder, *scratch);
        // The row count is unchanged by an edit, so updating texts in place is enough.
        RefreshStatus();
        settingsChanged();
    });
}

void TfrmEncoders::alDeleteExecute()
{
    const IEncoderPtr encoder = SelectedEncoder();
    // m_encoders is non-null here because SelectedEncoder returns null while detached.
    if (!encoder || !confirmDelete(this))
        return;
    try {
        m_encoders->Remove(encoder);
        m_lvEncoders->clearSelection();
        m_lvEncoders->setCurrentItem(nullptr);
        RefreshList();
    } catch (const std::exception&) {
        // The row stays; the next refresh shows the list as it is.
        return;
    }
    // Listeners hear of the change only when Remove succeeded.
    ReportErrors(this, [this] { settingsChanged(); });
}

void TfrmEncoders::alStartExecute()
{
    if (const IEncoderPtr encoder = SelectedEncoder())
        ReportErrors(this, [&encoder] { encoder->Start(DefaultPCMFormat); });
    // The status is refreshed even after a failed start, so the row shows the encoder's status
    // text.
    RefreshStatus();
}

void TfrmEncoders::alStopExecute()
{
    if (const IEncoderPtr encoder = SelectedEncoder())
        ReportErrors(this, [&encoder] { encoder->Stop(); });
    RefreshStatus();
}

void TfrmEncoders::alStartAllExecute()
{
    if (m_encoders)
        ReportErrors(this, [this] { m_encoders->StartAll(DefaultPCMFormat); });
    RefreshStatus();
}

void TfrmEncoders::alStopAllExecute()
{
    if (m_encoders)
        ReportErrors(this, [this] { m_encoders->StopAll(); });
    RefreshStatus();
}

void TfrmEncoders::alSelectSoundCardExecute()
{
    if (!m_encoders)
        return;
    try {
        m_encoders->SetRecording(true);
    } catch (const std::exception& e) {
        // Reported with its own Recording: prefix rather than through ReportErrors; RefreshStatus
        // then unchecks the action if the switch did not happen.
        QMessageBox::critical(this, QApplication::applicationDisplayName(),
                              QStringLiteral("Recording: %1").arg(QString::fromUtf8(e.what())));
    }
    RefreshStatus();
}

void TfrmEncoders::alSelectAudioPipeExecute()
{
    if (!m_encoders)
        return;
    ReportErrors(this, [this] { m_encoders->SetRecording(false); });
    RefreshStatus();
}

void TfrmEncoders::alHideShowScriptsExecute()
{
    // isVisibleTo(this) rather than isVisible, so the toggle works while the frame itself is
    // hidden; the checked state follows the result.
    m_frmScriptGUI1->setVisible(!m_frmScriptGUI1->isVisibleTo(this));
    m_alHideShowScripts->setChecked(m_frmScriptGUI1->isVisibleTo(this));
}

void TfrmEncoders::sendScript(const QString& key, const QString& data)
{
    // Script data is dropped while no list is attached.
    if (m_encoders)
        m_encoders->WriteScript(key, data);
}

void TfrmEncoders::settingsChanged()
{
    // The callback is optional; with none set, changes go unreported.
    if (OnSettingsChanged)
        OnSettingsChanged();
}

} // namespace kelvo
