/*
 * Builds the Windows Media encoder dialog: a profile-type switch chooses between a list of stored
 * single-bitrate profiles and a list of audio streams for a multi-bitrate profile, next to pages
 * for distribution, scripting, archiving and an about text. Load reads widget values from the
 * section and its "Converter" subsection, loads the current profile from "Converter/Profile"
 * through m_library, and refills both lists. Save writes the same keys and then stores either the
 * selected profile or one built from the stream list. m_profiles and m_streams run parallel to the
 * rows of their tree widgets, so every add, edit and remove changes a vector entry and the list
 * row at the same index. Actions that touch the profile manager run inside ReportErrors.
 */
#include "broadcaster/shell/ui/encoders/TfrmEncoder_wma9.h"

#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/shell/ui/common/ReportErrors.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"
#include "broadcaster/shell/ui/encoders/TfoEditProfile.h"
#include "broadcaster/shell/ui/encoders/TfoEditStream.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// Upper bound for the auto-start and auto-reconnect wait spins.
constexpr int kLongestWait = 999999;
const QString kConverter = QStringLiteral("Converter");
const QString kProfile = QStringLiteral("Profile");
const QString kDefaultCaptionTemplate = QStringLiteral("$combine$ ($mmss$)");
// Starting text of the push host field, which loaded settings replace.
const QString kDefaultPushHost = QStringLiteral("http://wms.example.org/");
// Stored as the key's default and shown masked only.
const QString kDefaultPushPassword = QStringLiteral("plumtree");

// The widget's current value is the fallback for a missing key, so the spin keeps its start value.
// QSpinBox clamps out-of-range input, so a stored 0 for a spin whose minimum is 1 shows as 1.
void loadNumber(QSpinBox* spin, const IConfigDoc& section, const QString& key)
{
    spin->setValue(int(section.ReadInteger(key, spin->value())));
}

void saveNumber(const QSpinBox* spin, IConfigDoc& section, const QString& key)
{
    section.WriteInteger(key, spin->value());
}

// Builds a two-column list with one selectable row at a time. The first column is a fixed 75
// pixels for the bitrate and the second stretches. The context menu is custom, so the caller must
// connect customContextMenuRequested.
QTreeWidget* reportList(QWidget* parent, const char* name, const QString& secondColumn)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({QStringLiteral("Bitrate"), secondColumn});
    list->setColumnWidth(0, 75);
    list->header()->setStretchLastSection(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

QLabel* header(QWidget* parent, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

QPushButton* actionButton(QWidget* parent, QAction* action)
{
    auto* button = new QPushButton(action->text(), parent);
    // The button's object name drops the action name's first two characters and adds "bt", so
    // "alProfileNew" gives "btProfileNew".
    button->setObjectName(QStringLiteral("bt") + action->objectName().mid(2));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // Keeps the button's enabled state in step with the action, so enabling or disabling an action
    // in alProfileChange or alStreamChange also updates its button.
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

// Returns true only for Yes. Cancel or closing the box both count as no.
bool askYes(QWidget* parent, QMessageBox::Icon icon, const QString& question)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), question,
                    QMessageBox::Yes | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// m_library is built from the program folder and supplies profile loading, saving and the profile
// manager for the whole dialog.
TfrmEncoder_wma9::TfrmEncoder_wma9(const QString& programFolder, QWidget* parent)
    : TfrmPluginConfig(parent), m_library(programFolder)
{
    setObjectName(QStringLiteral("frmEncoder_wma9"));
    setCaptionText(QString::fromLatin1(kCaption));
    setDesignedSize(QSize(520, 560));

    auto* typeBox = new QGroupBox(this);
    typeBox->setObjectName(QStringLiteral("eProfileType"));
    m_eProfileType = new QButtonGroup(this);
    auto* single = new QRadioButton(QStringLiteral("Single bitrate"), typeBox);
    auto* multi = new QRadioButton(QStringLiteral("Multi bitrate"), typeBox);
    // The button ids are the ProfileType values, which profileType reads back with checkedId.
    m_eProfileType->addButton(single, SingleBitrate);
    m_eProfileType->addButton(multi, MultiBitrate);
    single->setChecked(true);
    auto* typeLayout = new QHBoxLayout(typeBox);
    typeLayout->addWidget(single);
    typeLayout->addWidget(multi);
    typeLayout->addStretch();
    // idClicked fires only on a user click, so code that calls setChecked must call
    // eProfileTypeClick itself, as the constructor and Load do.
    connect(m_eProfileType, &QButtonGroup::idClicked, this, &TfrmEncoder_wma9::eProfileTypeClick);

    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Tab order matters: eProfileTypeClick uses SingleBitrate and MultiBitrate as tab indexes, so
    // the profile page must be first and the streams page second. Only one of the two is visible
    // at a time, so both can carry the "Profile" caption.
    m_pageControl1->addTab(buildProfilePage(), kProfile);
    m_pageControl1->addTab(buildStreamsPage(), kProfile);
    m_pageControl1->addTab(buildOptionsPage(), QStringLiteral("Stream Options"));
    m_pageControl1->addTab(buildScriptingPage(), QStringLiteral("Scripting"));
    m_pageControl1->addTab(buildArchivePage(), QStringLiteral("Stream Archive"));
    m_pageControl1->addTab(buildAboutPage(), QStringLiteral("About"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addWidget(m_pageControl1);
    // Runs after all pages exist, because it enables actions and hides one of the first two tabs.
    eProfileTypeClick();
}

TfrmEncoder_wma9::~TfrmEncoder_wma9() = default;

// The action is added to the given list with a widget-only shortcut, so the same Return, Insert
// and Delete keys work separately on the profile list and the stream list without clashing.
QAction* TfrmEncoder_wma9::makeAction(QWidget* list, const char* name, const QString& text,
                                      QKeySequence key)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(action);
    return action;
}

QWidget* TfrmEncoder_wma9::buildProfilePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsProfile"));
    m_lvProfiles = reportList(page, "lvProfiles", QStringLiteral("Name"));
    m_mDescription = new QPlainTextEdit(page);
    m_mDescription->setObjectName(QStringLiteral("mDescription"));
    m_mDescription->setReadOnly(true);

    m_alProfileEdit = makeAction(m_lvProfiles, "alProfileEdit", QStringLiteral("Edit"),
                                 QKeySequence(Qt::Key_Return));
    m_alProfileNew = makeAction(m_lvProfiles, "alProfileNew", QStringLiteral("New"),
                                QKeySequence(Qt::Key_Insert));
    m_alProfileRemove = makeAction(m_lvProfiles, "alProfileRemove", QStringLiteral("Remove"),
                                   QKeySequence(Qt::Key_Delete));
    auto* popup = new QMenu(page);
    popup->setObjectName(QStringLiteral("puProfiles"));
    popup->addActions({m_alProfileEdit, m_alProfileNew, m_alProfileRemove});
    popup->setDefaultAction(m_alProfileEdit);
    // The signal gives the position in viewport coordinates, so it is mapped from the viewport to
    // place the menu under the cursor.
    connect(m_lvProfiles, &QWidget::customContextMenuRequested, popup,
            [this, popup](QPoint at) { popup->popup(m_lvProfiles->viewport()->mapToGlobal(at)); });
    connect(m_alProfileNew, &QAction::triggered, this, &TfrmEncoder_wma9::alProfileNewExecute);
    connect(m_alProfileEdit, &QAction::triggered, this, &TfrmEncoder_wma9::alProfileEditExecute);
    connect(m_alProfileRemove, &QAction::triggered, this,
            &TfrmEncoder_wma9::alProfileRemoveExecute);
    connect(m_lvProfiles, &QTreeWidget::itemDoubleClicked, this,
            &TfrmEncoder_wma9::alProfileEditExecute);
    // Each selection change re-enables Edit and Remove and refreshes the description box.
    connect(m_lvProfiles, &QTreeWidget::itemSelectionChanged, this,
            &TfrmEncoder_wma9::alProfileChange);

    auto* manage = new QGroupBox(QStringLiteral("Manage profiles"), page);
    auto* buttons = new QHBoxLayout(manage);
    buttons->addWidget(actionButton(manage, m_alProfileNew));
    buttons->addWidget(actionButton(manage, m_alProfileEdit));
    buttons->addWidget(actionButton(manage, m_alProfileRemove));
    buttons->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(header(page, QStringLiteral("Choose a profile")));
    // The list gets three parts of the spare height and the description one part.
    layout->addWidget(m_lvProfiles, 3);
    layout->addWidget(header(page, QStringLiteral("Description")));
    layout->addWidget(m_mDescription, 1);
    layout->addWidget(manage);
    return page;
}

QWidget* TfrmEncoder_wma9::buildStreamsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsMBR"));
    m_lvStreams = reportList(page, "lvStreams", QStringLiteral("Description"));
    m_mStreamInfo = new QPlainTextEdit(page);
    m_mStreamInfo->setObjectName(QStringLiteral("mStreamInfo"));
    m_mStreamInfo->setReadOnly(true);

    m_alStreamEdit = makeAction(m_lvStreams, "alStreamEdit", QStringLiteral("Edit"),
                                QKeySequence(Qt::Key_Return));
    m_alStreamAdd =
        makeAction(m_lvStreams, "alStreamAdd", QStringLiteral("Add"), QKeySequence(Qt::Key_Insert));
    m_alStreamRemove = makeAction(m_lvStreams, "alStreamRemove", QStringLiteral("Remove"),
                                  QKeySequence(Qt::Key_Delete));
    m_alStreamClear = makeAction(m_lvStreams, "alStreamClear", QStringLiteral("Clear"),
                                 QKeySequence(Qt::CTRL | Qt::Key_Delete));
    auto* popup = new QMenu(page);
    popup->setObjectName(QStringLiteral("puStreams"));
    popup->addActions({m_alStreamEdit, m_alStreamAdd, m_alStreamRemove, m_alStreamClear});
    popup->setDefaultAction(m_alStreamEdit);
    connect(m_lvStreams, &QWidget::customContextMenuRequested, popup,
            [this, popup](QPoint at) { popup->popup(m_lvStreams->viewport()->mapToGlobal(at)); });
    connect(m_alStreamEdit, &QAction::triggered, this, &TfrmEncoder_wma9::alStreamEditExecute);
    connect(m_alStreamAdd, &QAction::triggered, this, &TfrmEncoder_wma9::alStreamAddExecute);
    connect(m_alStreamRemove, &QAction::triggered, this, &TfrmEncoder_wma9::alStreamRemoveExecute);
    connect(m_alStreamClear, &QAction::triggered, this, &TfrmEncoder_wma9::alStreamClearExecute);
    connect(m_lvStreams, &QTreeWidget::itemDoubleClicked, this,
            &TfrmEncoder_wma9::alStreamEditExecute);
    // Selection changes update the Edit and Remove actions and show the stored details of the
    // chosen stream.
    connect(m_lvStreams, &QTreeWidget::itemSelectionChanged, this,
            &TfrmEncoder_wma9::alStreamChange);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(actionButton(page, m_alStreamEdit));
    buttons->addWidget(actionButton(page, m_alStreamAdd));
    buttons->addWidget(actionButton(page, m_alStreamRemove));
    buttons->addWidget(actionButton(page, m_alStreamClear));
    buttons->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(header(page, QStringLiteral("Modify streams of multi-bitrate profile")));
    layout->addWidget(m_lvStreams, 3);
    layout->addLayout(buttons);
    layout->addWidget(header(page, QStringLiteral("Details")));
    layout->addWidget(m_mStreamInfo, 1);
    return page;
}

QWidget* TfrmEncoder_wma9::buildOptionsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsOptions"));
    m_eAutoStart = settingsCheck(page, "eAutoStart", QStringLiteral("Auto start encoder"), false);
    m_gAutoStart = new QGroupBox(QStringLiteral("General options"), page);
    m_gAutoStart->setObjectName(QStringLiteral("gAutoStart"));
    m_eAutoStartTime = settingsSpin(m_gAutoStart, "eAutoStartTime", 1, kLongestWait, 5);
    auto* wait = new QHBoxLayout(m_gAutoStart);
    wait->addWidget(settingsLabel(m_gAutoStart, QStringLiteral("wait")));
    wait->addWidget(m_eAutoStartTime);
    wait->addWidget(settingsLabel(m_gAutoStart, QStringLiteral("seconds")));
    wait->addStretch();
    // The wait group is shown only while auto start is ticked. It starts hidden because the box
    // starts unticked and toggled does not fire for the start state.
    connect(m_eAutoStart, &QCheckBox::toggled, m_gAutoStart, &QWidget::setVisible);
    m_gAutoStart->setVisible(false);

    m_ePush = new QRadioButton(QStringLiteral("Use PUSH distribution "), page);
    m_ePush->setObjectName(QStringLiteral("ePush"));
    m_ePull = new QRadioButton(QStringLiteral("Use PULL distribution"), page);
    m_ePull->setObjectName(QStringLiteral("ePull"));
    m_distribution = new QButtonGroup(this);
    m_distribution->addButton(m_ePush);
    m_distribution->addButton(m_ePull);
    // Pull is ticked before the toggled signals are connected, so ePull1Click does not run before
    // m_gPull and m_gPush exist.
    m_ePull->setChecked(true);
    // Both buttons are connected because switching fires toggled on each. ePull1Click reads both
    // states either way.
    connect(m_ePush, &QRadioButton::toggled, this, &TfrmEncoder_wma9::ePull1Click);
    connect(m_ePull, &QRadioButton::toggled, this, &TfrmEncoder_wma9::ePull1Click);

    m_gPull = new QGroupBox(QStringLiteral("Stream"), page);
    m_gPull->setObjectName(QStringLiteral("gPull"));
    m_ePort = settingsSpin(m_gPull, "ePort", 10, 65535, 3690);
    m_eMaxClients = settingsSpin(m_gPull, "eMaxClients", 1, 1000, 10);
    // Where listeners may come from: one address of this computer, or every
    // interface when empty.
    m_ePullAddress = settingsEdit(m_gPull, "ePullAddress", QString());
    m_ePullAddress->setPlaceholderText(QStringLiteral("every interface"));
    auto* pull = new QGridLayout(m_gPull);
    pull->addWidget(settingsLabel(m_gPull, QStringLiteral("Port")), 0, 0);
    pull->addWidget(m_ePort, 0, 1);
    pull->addWidget(settingsLabel(m_gPull, QStringLiteral("Max clients")), 1, 0);
    pull->addWidget(m_eMaxClients, 1, 1);
    pull->addWidget(settingsLabel(m_gPull, QStringLiteral("Address")), 2, 0);
    pull->addWidget(m_ePullAddress, 2, 1);
    pull->setColumnStretch(2, 1);

    auto* distribution = new QHBoxLayout;
    distribution->addWidget(m_ePull);
    distribution->addWidget(m_ePush);
    distribution->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_eAutoStart);
    layout->addWidget(m_gAutoStart);
    layout->addLayout(distribution);
    layout->addWidget(m_gPull);
    layout->addWidget(buildPushGroup(page));
    layout->addStretch();
    // Must follow buildPushGroup, since ePull1Click sets the visibility of m_gPush as well as
    // m_gPull.
    ePull1Click();
    return page;
}

QWidget* TfrmEncoder_wma9::buildPushGroup(QWidget* parent)
{
    m_gPush = new QGroupBox(QStringLiteral("Stream"), parent);
    m_gPush->setObjectName(QStringLiteral("gPush"));
    m_ePush_Host = settingsEdit(m_gPush, "ePush_Host", kDefaultPushHost);
    m_ePush_Mount = settingsEdit(m_gPush, "ePush_Mount", QStringLiteral("live"));
    m_ePush_AutoDestroy = settingsCheck(
        m_gPush, "ePush_AutoDestroy",
        QStringLiteral("Automatically destroy publishing point after disconnect"), false);
    m_ePush_AliasClone = settingsEdit(m_gPush, "ePush_AliasClone", QString());
    m_ePush_Username = settingsEdit(m_gPush, "ePush_Username", QStringLiteral("Administrator"));
    m_ePush_Password = passwordEdit(m_gPush, "ePush_Password", kDefaultPushPassword);
    m_eAutoReconnect = settingsCheck(m_gPush, "eAutoReconnect",
                                     QStringLiteral("Auto reconnect encoder after"), true);
    m_eAutoReconnectTime = settingsSpin(m_gPush, "eAutoReconnectTime", 1, kLongestWait, 15);

    auto* grid = new QGridLayout(m_gPush);
    // Rows are numbered as they are added: host 0, publishing point 1, auto destroy 2, template 3,
    // authentication 4, username 5, password 6, error recovery 7.
    int line = 0;
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Media server host/ IP")), line, 0);
    grid->addWidget(m_ePush_Host, line++, 1, 1, 2);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Publishing point")), line, 0);
    grid->addWidget(m_ePush_Mount, line++, 1, 1, 2);
    grid->addWidget(m_ePush_AutoDestroy, line++, 0, 1, 3);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Template publishing point")), line, 0);
    grid->addWidget(m_ePush_AliasClone, line, 1);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("(optional)")), line++, 2);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Authentication")), line, 0);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("(optional)")), line++, 2);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Username")), line, 0);
    grid->addWidget(m_ePush_Username, line++, 1);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Password")), line, 0);
    grid->addWidget(m_ePush_Password, line++, 1);
    grid->addWidget(settingsLabel(m_gPush, QStringLiteral("Error recovery")), line, 0);
    auto* reconnect = new QHBoxLayout;
    reconnect->addWidget(m_eAutoReconnect);
    reconnect->addWidget(m_eAutoReconnectTime);
    reconnect->addWidget(settingsLabel(m_gPush, QStringLiteral("seconds")));
    reconnect->addStretch();
    grid->addLayout(reconnect, line++, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    return m_gPush;
}

QWidget* TfrmEncoder_wma9::buildScriptingPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsScripting"));
    m_eAllowScript =
        settingsCheck(page, "eAllowScript", QStringLiteral("Allow scripts in stream"), true);
    m_gScripting = new QGroupBox(QStringLiteral("Scripting"), page);
    m_gScripting->setObjectName(QStringLiteral("gScripting"));
    // Loaded values for these spins are clamped by QSpinBox to the ranges given here.
    m_eBufferWindow = settingsSpin(m_gScripting, "eBufferWindow", 200, 10000, 3000);
    m_eBitrate = settingsSpin(m_gScripting, "eBitrate", 800, 20000, 1500);
    m_eAllowCaption =
        settingsCheck(m_gScripting, "eAllowCaption",
                      QStringLiteral("Allow automatic Captioning (Title streaming)"), true);
    m_eCaptionTemplate = settingsEdit(m_gScripting, "eCaptionTemplate", kDefaultCaptionTemplate);
    m_eAllowData = settingsCheck(
        m_gScripting, "eAllowData",
        QStringLiteral("Allow automatic data streaming (Data for embedded player)"), true);
    m_eDataTemplate = settingsEdit(m_gScripting, "eDataTemplate", defaultDataTemplate());
    auto* grid = new QGridLayout(m_gScripting);
    grid->addWidget(settingsLabel(m_gScripting, QStringLiteral("Buffer window")), 0, 0);
    grid->addWidget(m_eBufferWindow, 0, 1);
    grid->addWidget(settingsLabel(m_gScripting, QStringLiteral("ms")), 0, 2);
    grid->addWidget(settingsLabel(m_gScripting, QStringLiteral("Bandwidth")), 1, 0);
    grid->addWidget(m_eBitrate, 1, 1);
    grid->addWidget(settingsLabel(m_gScripting, QStringLiteral("bits per second")), 1, 2);
    grid->addWidget(m_eAllowCaption, 2, 0, 1, 3);
    grid->addWidget(m_eCaptionTemplate, 3, 0, 1, 3);
    grid->addWidget(m_eAllowData, 4, 0, 1, 3);
    grid->addWidget(m_eDataTemplate, 5, 0, 1, 3);
    // The scripting group follows the check box. The box starts ticked, so the group starts
    // visible, unlike the auto-start and archive groups, which are hidden explicitly.
    connect(m_eAllowScript, &QCheckBox::toggled, m_gScripting, &QWidget::setVisible);

    auto* information = new QGroupBox(QStringLiteral("Stream information"), page);
    m_eArtist = settingsEdit(information, "eArtist", QString());
    m_eTitle = settingsEdit(information, "eTitle", QString());
    m_eCopyright = settingsEdit(information, "eCopyright", QString());
    auto* texts = new QGridLayout(information);
    texts->addWidget(settingsLabel(information, QStringLiteral("Station name")), 0, 0);
    texts->addWidget(m_eArtist, 0, 1);
    texts->addWidget(settingsLabel(information, QStringLiteral("Description")), 1, 0);
    texts->addWidget(m_eTitle, 1, 1);
    texts->addWidget(settingsLabel(information, QStringLiteral("Copyright")), 2, 0);
    texts->addWidget(m_eCopyright, 2, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_eAllowScript);
    layout->addWidget(m_gScripting);
    layout->addWidget(information);
    layout->addStretch();
    return page;
}

QWidget* TfrmEncoder_wma9::buildArchivePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsFileSave"));
    m_eSaveStream =
        settingsCheck(page, "eSaveStream", QStringLiteral("Save stream to file"), false);
    m_pArchiveFile = new QWidget(page);
    m_pArchiveFile->setObjectName(QStringLiteral("pArchiveFile"));
    m_eFilename = settingsEdit(m_pArchiveFile, "eFilename", QStringLiteral("stream.wma"));
    auto* browse = new QToolButton(m_pArchiveFile);
    browse->setObjectName(QStringLiteral("SpeedButton1"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, &TfrmEncoder_wma9::browseArchive);
    auto* split = new QGroupBox(QStringLiteral(" File split options "), m_pArchiveFile);
    split->setObjectName(QStringLiteral("eSplitType"));
    m_eSplitType = new QButtonGroup(this);
    auto* options = new QVBoxLayout(split);
    const QString captions[] = {QStringLiteral("New file for each session"),
                                QStringLiteral("Overwrite file for each session")};
    // Button ids 0 and 1 match the caption order and are the values stored as "SplitType".
    for (int id = 0; id < 2; ++id) {
        auto* option = new QRadioButton(captions[id], split);
        m_eSplitType->addButton(option, id);
        options->addWidget(option);
    }
    // A new file for each session is the default until a stored SplitType selects another id.
    m_eSplitType->button(0)->setChecked(true);

    auto* file = new QGridLayout(m_pArchiveFile);
    file->setContentsMargins(0, 0, 0, 0);
    file->addWidget(settingsLabel(m_pArchiveFile, QStringLiteral("Filename")), 0, 0);
    file->addWidget(m_eFilename, 0, 1);
    file->addWidget(browse, 0, 2);
    file->addWidget(split, 1, 0, 1, 3);
    // The file name and split options are shown only while saving to a file is ticked. Loading a
    // ticked value shows them through this signal.
    connect(m_eSaveStream, &QCheckBox::toggled, m_pArchiveFile, &QWidget::setVisible);
    m_pArchiveFile->setVisible(false);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_eSaveStream);
    layout->addWidget(m_pArchiveFile);
    layout->addStretch();
    return page;
}

QWidget* TfrmEncoder_wma9::buildAboutPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsAbout"));
    auto* layout = new QVBoxLayout(page);
    const QString lines[] = {
        QStringLiteral("Powered by Windows Media Technology. Supports advanced Windows Media 9 "
                       "functionality."),
        QStringLiteral("Windows and Windows Media are registered trademarks of Microsoft.")};
    for (const QString& line : lines) {
        QLabel* label = settingsLabel(page, line);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
    return page;
}

void TfrmEncoder_wma9::browseArchive()
{
    QFileDialog dialog(this, QStringLiteral("Choose filename"), m_eFilename->text(),
                       QStringLiteral("Windows Media files (*.wma *.wmv *.asf);;"
                                      "Windows Media Audio (*.wma);;Any file (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("wma"));
    // The name changes only when the dialog is accepted with at least one selected file.
    // Cancelling keeps the old text.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_eFilename->setText(dialog.selectedFiles().constFirst());
}

// These keys live in the encoder's own section, while loadConverterKeys reads the "Converter"
// subsection. saveOwnKeys writes the same names, so a key rename must be made in both.
void TfrmEncoder_wma9::loadOwnKeys(IConfigDoc& section)
{
    loadCheck(m_eAutoStart, section, QStringLiteral("AutoStart"));
    loadNumber(m_eAutoStartTime, section, QStringLiteral("AutoStartTime"));
    loadCheck(m_eAutoReconnect, section, QStringLiteral("AutoReconnect"));
    loadNumber(m_eAutoReconnectTime, section, QStringLiteral("AutoReconnectTime"));
    loadCheck(m_eAllowCaption, section, QStringLiteral("CaptionStream"));
    loadCheck(m_eAllowData, section, QStringLiteral("DataStream"));
    loadText(m_eCaptionTemplate, section, QStringLiteral("CaptionTemplate"));
    loadText(m_eDataTemplate, section, QStringLiteral("DataTemplate"));
}

void TfrmEncoder_wma9::loadConverterKeys(IConfigDoc& converter)
{
    loadCheck(m_eSaveStream, converter, QStringLiteral("MustArchiveStream"));
    loadText(m_eFilename, converter, QStringLiteral("ArchiveFile"));
    // The current checked id is the fallback, so a missing key keeps the current choice.
    const auto split =
        converter.ReadInteger(QStringLiteral("SplitType"), m_eSplitType->checkedId());
    // QButtonGroup::button returns null for an unknown id, so a stored value such as 5 leaves the
    // current split option ticked.
    if (QAbstractButton* option = m_eSplitType->button(int(split)))
        option->setChecked(true);
    loadCheck(m_eAllowScript, converter, QStringLiteral("Scripting"));
    loadNumber(m_eBufferWindow, converter, QStringLiteral("BufferWindow"));
    loadNumber(m_eBitrate, converter, QStringLiteral("Bitrate"));
    // Both stored as ticked: push, read last, wins; neither: both unticked.
    const bool pull = converter.ReadBool(QStringLiteral("UsePull"), m_ePull->isChecked());
    const bool push = converter.ReadBool(QStringLiteral("UsePush"), m_ePush->isChecked());
    // An exclusive group will not let its checked button be unticked, so exclusivity is lifted
    // while both states are set. Each change fires toggled, and ePull1Click then shows the
    // matching stream group.
    m_distribution->setExclusive(false);
    m_ePull->setChecked(pull && !push);
    m_ePush->setChecked(push);
    m_distribution->setExclusive(true);
    loadNumber(m_ePort, converter, QStringLiteral("Pull_Port"));
    loadNumber(m_eMaxClients, converter, QStringLiteral("Pull_MaxClients"));
    loadText(m_ePullAddress, converter, QStringLiteral("Pull_Address"));
    loadText(m_ePush_Host, converter, QStringLiteral("Push_Host"));
    loadText(m_ePush_Mount, converter, QStringLiteral("Push_Mount"));
    loadCheck(m_ePush_AutoDestroy, converter, QStringLiteral("Push_AutoDestroy"));
    loadText(m_ePush_AliasClone, converter, QStringLiteral("Push_AliasClone"));
    loadText(m_ePush_Username, converter, QStringLiteral("Push_Username"));
    loadText(m_ePush_Password, converter, QStringLiteral("Push_Password"));
    loadText(m_eArtist, converter, QStringLiteral("Artist"));
    loadText(m_eTitle, converter, QStringLiteral("Title"));
    loadText(m_eCopyright, converter, QStringLiteral("Copyright"));
}

void TfrmEncoder_wma9::saveOwnKeys(IConfigDoc& section)
{
    saveCheck(m_eAutoStart, section, QStringLiteral("AutoStart"));
    saveNumber(m_eAutoStartTime, section, QStringLiteral("AutoStartTime"));
    saveCheck(m_eAutoReconnect, section, QStringLiteral("AutoReconnect"));
    saveNumber(m_eAutoReconnectTime, section, QStringLiteral("AutoReconnectTime"));
    saveCheck(m_eAllowCaption, section, QStringLiteral("CaptionStream"));
    saveCheck(m_eAllowData, section, QStringLiteral("DataStream"));
    saveText(m_eCaptionTemplate, section, QStringLiteral("CaptionTemplate"));
    saveText(m_eDataTemplate, section, QStringLiteral("DataTemplate"));
}

// Writes the same keys loadConverterKeys reads. UsePull and UsePush are written separately from
// the two buttons.
void TfrmEncoder_wma9::saveConverterKeys(IConfigDoc& converter)
{
    saveCheck(m_eSaveStream, converter, QStringLiteral("MustArchiveStream"));
    saveText(m_eFilename, converter, QStringLiteral("ArchiveFile"));
    converter.WriteInteger(QStringLiteral("SplitType"), m_eSplitType->checkedId());
    saveCheck(m_eAllowScript, converter, QStringLiteral("Scripting"));
    saveNumber(m_eBufferWindow, converter, QStringLiteral("BufferWindow"));
    saveNumber(m_eBitrate, converter, QStringLiteral("Bitrate"));
    converter.WriteBool(QStringLiteral("UsePull"), m_ePull->isChecked());
    saveNumber(m_ePort, converter, QStringLiteral("Pull_Port"));
    saveNumber(m_eMaxClients, converter, QStringLiteral("Pull_MaxClients"));
    saveText(m_ePullAddress, converter, QStringLiteral("Pull_Address"));
    converter.WriteBool(QStringLiteral("UsePush"), m_ePush->isChecked());
    saveText(m_ePush_Host, converter, QStringLiteral("Push_Host"));
    saveText(m_ePush_Mount, converter, QStringLiteral("Push_Mount"));
    saveCheck(m_ePush_AutoDestroy, converter, QStringLiteral("Push_AutoDestroy"));
    saveText(m_ePush_AliasClone, converter, QStringLiteral("Push_AliasClone"));
    saveText(m_ePush_Username, converter, QStringLiteral("Push_Username"));
    saveText(m_ePush_Password, converter, QStringLiteral("Push_Password"));
    saveText(m_eArtist, converter, QStringLiteral("Artist"));
    saveText(m_eTitle, converter, QStringLiteral("Title"));
    saveText(m_eCopyright, converter, QStringLiteral("Copyright"));
}

void TfrmEncoder_wma9::Load(IConfigDoc& section)
{
    // m_status is handed to the status guard for the whole load.
    StatusShown loading(m_status);
    TfrmPluginConfig::Load(section);
    loadOwnKeys(section);
    ConfigDocPtr converter = section.GetSection(kConverter);
    loadConverterKeys(*converter);
    ConfigDocPtr profile = converter->GetSection(kProfile);
    // m_current is what Save falls back to and what RefreshProfiles marks. m_multiBitrate feeds
    // the stream list in RefreshStreams.
    m_current = m_library.LoadProfile(*profile);
    m_multiBitrate = m_library.LoadProfile(*profile);
    RefreshProfiles();
    RefreshStreams();
    // The profile type follows the loaded profile, not a stored setting. A multi-bitrate profile
    // ticks Multi bitrate.
    m_eProfileType->button(WMIsMultiBitrateProfile(*m_current) ? MultiBitrate : SingleBitrate)
        ->setChecked(true);
    // eProfileTypeClick then moves to the tab for the chosen type, so the dialog opens on
    // whichever of the first two tabs is visible.
    m_pageControl1->setCurrentIndex(0);
    // setChecked does not emit idClicked, so the tab visibility and action states are updated here
    // by hand.
    eProfileTypeClick();
}

void TfrmEncoder_wma9::Save(IConfigDoc& section)
{
    TfrmPluginConfig::Save(section);
    saveOwnKeys(section);
    ConfigDocPtr converter = section.GetSection(kConverter);
    saveConverterKeys(*converter);
    // For a single-bitrate profile, the selected row's profile becomes current. With no selection,
    // the profile loaded last stays current.
    if (profileType() == SingleBitrate) {
        if (const int row = selectedProfile(); row >= 0)
            m_current = m_profiles.at(std::size_t(row)).profile;
    } else {
        // For a multi-bitrate profile, a profile is built from the listed streams. If the build
        // gives nothing, m_current keeps its previous profile.
        m_multiBitrate = m_library.BuildMultiBitrateProfile(m_streams);
        if (m_multiBitrate)
            m_current = m_multiBitrate;
    }
    // Nothing is written to the "Profile" subsection when there is no current profile.
    if (m_current)
        m_library.SaveProfile(*converter->GetSection(kProfile), *m_current);
}

void TfrmEncoder_wma9::showEvent(QShowEvent* event)
{
    TfrmPluginConfig::showEvent(event);
    // Only the single-bitrate list gets focus and a default selection. The streams tab is left as
    // it is.
    if (profileType() != SingleBitrate)
        return;
    // Focus matters because the list's shortcuts are widget-only. Selecting the first row when
    // none is selected lets Return edit it at once.
    m_lvProfiles->setFocus();
    if (m_lvProfiles->topLevelItemCount() > 0 && selectedProfile() < 0)
        m_lvProfiles->setCurrentItem(m_lvProfiles->topLevelItem(0));
}

TfrmEncoder_wma9::ProfileType TfrmEncoder_wma9::profileType() const
{
    // Any id other than MultiBitrate, including -1 when nothing is checked, counts as single
    // bitrate.
    return m_eProfileType->checkedId() == MultiBitrate ? MultiBitrate : SingleBitrate;
}

int TfrmEncoder_wma9::selectedProfile() const
{
    const QList<QTreeWidgetItem*> selected = m_lvProfiles->selectedItems();
    // Returns -1 with no selection, otherwise the row's top-level index, which is also its index
    // in m_profiles.
    return selected.isEmpty() ? -1 : m_lvProfiles->indexOfTopLevelItem(selected.constFirst());
}

int TfrmEncoder_wma9::selectedStream() const
{
    const QList<QTreeWidgetItem*> selected = m_lvStreams->selectedItems();
    return selected.isEmpty() ? -1 : m_lvStreams->indexOfTopLevelItem(selected.constFirst());
}

void TfrmEncoder_wma9::RefreshProfiles()
{
    // The list is cleared before m_profiles is replaced, so rows and vector entries are rebuilt
    // together and stay index-aligned.
    m_lvProfiles->clear();
    m_profiles = m_library.RefreshProfiles(m_current);
    for (const WmaProfileRow& row : m_profiles)
        appendProfileRow(row);
    // The first row is selected only when the library marks it active. alProfileChange then
    // updates the actions and the description either way.
    if (!m_profiles.empty() && m_profiles.front().active)
        m_lvProfiles->setCurrentItem(m_lvProfiles->topLevelItem(0));
    alProfileChange();
}

void TfrmEncoder_wma9::appendProfileRow(const WmaProfileRow& row)
{
    // Creating the item with the tree as parent appends it as the last top-level row, matching an
    // entry just pushed onto m_profiles.
    new QTreeWidgetItem(m_lvProfiles, {row.caption(), row.nameColumn()});
}

void TfrmEncoder_wma9::RefreshStreams()
{
    m_lvStreams->clear();
    m_streams.clear();
    // Only audio streams of the multi-bitrate profile are listed and kept in m_streams. With no
    // multi-bitrate profile, both lists stay empty.
    if (m_multiBitrate) {
        for (const WmStreamConfig& stream : m_multiBitrate->streams) {
            if (stream.kind != WmMediaKind::Audio)
                continue;
            m_streams.push_back(stream);
            FillStreamRow(new QTreeWidgetItem(m_lvStreams), stream);
        }
    }
    alStreamChange();
}

void TfrmEncoder_wma9::FillStreamRow(QTreeWidgetItem* item, const WmStreamConfig& stream)
{
    const WmaStreamRow row = WmaStreamRow::of(stream);
    item->setText(0, row.caption);
    item->setText(1, row.description);
    // The full details text is stored on the row, and alStreamChange shows it when the row is
    // selected.
    item->setData(0, Qt::UserRole, row.details());
}

void TfrmEncoder_wma9::eProfileTypeClick()
{
    const ProfileType type = profileType();
    // SingleBitrate and MultiBitrate double as the indexes of the first two tabs, so only the page
    // for the current type is shown and opened.
    m_pageControl1->setTabVisible(SingleBitrate, type == SingleBitrate);
    m_pageControl1->setTabVisible(MultiBitrate, type == MultiBitrate);
    m_pageControl1->setCurrentIndex(type);
    // Both action sets are refreshed, because the hidden list may still hold a selection.
    alProfileChange();
    alStreamChange();
}

void TfrmEncoder_wma9::alProfileChange()
{
    const int row = selectedProfile();
    m_alProfileEdit->setEnabled(row >= 0);
    m_alProfileRemove->setEnabled(row >= 0);
    // m_profiles.at relies on the row index matching the vector, which every add and remove keeps.
    m_mDescription->setPlainText(row >= 0 ? m_profiles.at(std::size_t(row)).description
                                          : QString());
}

void TfrmEncoder_wma9::alStreamChange()
{
    const int row = selectedStream();
    m_alStreamEdit->setEnabled(row >= 0);
    m_alStreamRemove->setEnabled(row >= 0);
    m_mStreamInfo->setPlainText(
        row >= 0 ? m_lvStreams->topLevelItem(row)->data(0, Qt::UserRole).toString() : QString());
}

void TfrmEncoder_wma9::ePull1Click()
{
    // Each stream group is shown only while its radio button is ticked. Neither is shown when both
    // are unticked after a load.
    m_gPush->setVisible(m_ePush->isChecked());
    m_gPull->setVisible(m_ePull->isChecked());
}

void TfrmEncoder_wma9::alProfileNewExecute()
{
    ReportErrors(this, [this] {
        StatusShown loading(m_status);
        WmProfileManager& manager = m_library.manager();
        // A new profile starts as a copy loaded from the default profile id. A load failure raises
        // an error with this message, which ReportErrors reports.
        WmProfilePtr profile = WMCall(QStringLiteral("Unable to load default Profile"), [&] {
            return manager.loadProfileByID(QString::fromLatin1(kWmDefaultProfileId));
        });
        profile->name = QStringLiteral("Custom profile");
        profile->description.clear();
        // If the editor is cancelled, no file name is made, no row is added and nothing is saved.
        if (!EditProfile(this, *profile, m_status))
            return;
        const QString fileName = m_library.NewProfileFile(profile->name);
        // A row is appended only when AddProfileRow gives one. The profile file is still written
        // at the next step either way.
        if (auto row = WmaProfileLibrary::AddProfileRow(profile, fileName, false)) {
            m_profiles.push_back(*row);
            appendProfileRow(*row);
        }
        m_library.SaveProfileFile(fileName, *profile);
    });
    // Runs after ReportErrors whether the lambda finished, returned early or failed, so the action
    // states always match the selection.
    alProfileChange();
}

void TfrmEncoder_wma9::alProfileEditExecute()
{
    // The row is taken before the lambda and captured by value, so the edit goes to the entry
    // selected when the action fired.
    const int row = selectedProfile();
    if (row < 0)
        return;
    ReportErrors(this, [this, row] {
        StatusShown loading(m_status);
        WmaProfileRow& entry = m_profiles.at(std::size_t(row));
        if (!EditProfile(this, *entry.profile, m_status))
            return;
        // The bitrate is updated only when the edited profile still has an audio stream. Otherwise
        // the old value stays in the row.
        if (const WmStreamConfig* audio = WMFindAudioStream(*entry.profile))
            entry.bitrate = audio->bitrate;
        entry.name = WMGetProfileName(*entry.profile);
        entry.description = WMGetProfileDescription(*entry.profile);
        QTreeWidgetItem* item = m_lvProfiles->topLevelItem(row);
        item->setText(0, entry.caption());
        item->setText(1, entry.name);
        // Only rows backed by a file are written back. An edit to a row without a file name
        // changes the entry and list row only.
        if (!entry.fileName.isEmpty())
            m_library.SaveProfileFile(entry.fileName, *entry.profile);
    });
    alProfileChange();
}

void TfrmEncoder_wma9::alProfileRemoveExecute()
{
    const int row = selectedProfile();
    if (row < 0 || !askYes(this, QMessageBox::Information,
                           QStringLiteral("Are you sure you want to remove the selected profile?")))
        return;
    // The file is removed from disk before the entry and its row are taken out at the same index.
    const QString fileName = m_profiles.at(std::size_t(row)).fileName;
    if (!fileName.isEmpty())
        QFile::remove(fileName);
    m_profiles.erase(m_profiles.begin() + row);
    delete m_lvProfiles->takeTopLevelItem(row);
    alProfileChange();
}

void TfrmEncoder_wma9::alStreamAddExecute()
{
    ReportErrors(this, [this] {
        StatusShown loading(m_status);
        WmProfileManager& manager = m_library.manager();
        int restriction = -1;
        // When streams already exist, the new stream's codec choice is limited to the codec index
        // of the first stream. If that index is not found, or the list is empty, -1 leaves it
        // free.
        if (!m_streams.empty() && !WMFindCodecIndex(manager, m_streams.front(), restriction))
            restriction = -1;
        WmStreamConfig stream = WMGetDefaultAudioStream(manager);
        // The status is hidden before the stream editor opens, while the guard from above still
        // holds m_status until the lambda ends.
        m_status.HideStatus();
        if (!EditStream(this, manager, stream, restriction))
            return;
        // Only a stream accepted in the editor is added, to m_streams and as the last list row
        // together.
        m_streams.push_back(stream);
        FillStreamRow(new QTreeWidgetItem(m_lvStreams), stream);
    });
    alStreamChange();
}

void TfrmEncoder_wma9::alStreamEditExecute()
{
    const int row = selectedStream();
    if (row < 0)
        return;
    ReportErrors(this, [this, row] {
        WmProfileManager& manager = m_library.manager();
        // The stream is edited in place in m_streams, and its row is repainted only when the
        // editor is accepted.
        WmStreamConfig& stream = m_streams.at(std::size_t(row));
        int restriction = -1;
        if (!WMFindCodecIndex(manager, stream, restriction))
            restriction = -1;
        if (EditStream(this, manager, stream, restriction))
            FillStreamRow(m_lvStreams->topLevelItem(row), stream);
    });
    alStreamChange();
}

void TfrmEncoder_wma9::alStreamRemoveExecute()
{
    const int row = selectedStream();
    if (row < 0 ||
        !askYes(this, QMessageBox::Information,
                QStringLiteral(
                    "Are you sude you want to remove the selected stream from the profile?")))
        return;
    // The vector entry and the list row are removed at the same index, keeping the two aligned.
    m_streams.erase(m_streams.begin() + row);
    delete m_lvStreams->takeTopLevelItem(row);
    alStreamChange();
}

void TfrmEncoder_wma9::alStreamClearExecute()
{
    // Clearing asks with a warning icon, and only Yes empties both the vector and the list.
    if (!askYes(this, QMessageBox::Warning,
                QStringLiteral("Are you sure you want to clear all the streams in this profile?")))
        return;
    m_streams.clear();
    m_lvStreams->clear();
    alStreamChange();
}

} // namespace kelvo
