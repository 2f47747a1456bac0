/*
 * Builds the plug-in list frame: a tree of the list's entries with tick boxes or radio buttons, a
 * side panel to move an entry up or down and open its settings, and a details pane below. The rows
 * are rebuilt from the TOnDemandList in its order, so a row's index is the entry's index, and
 * every handler relies on that. setList comes before LoadList, and the options then decide which
 * parts show and how ticks behave. m_filling is set while the code itself changes rows or ticks,
 * so the item signals this causes are ignored.
 */
#include "broadcaster/shell/ui/pluginhost/TfrmPluginlist.h"

#include "broadcaster/plugins/IPluginConfig.h"
#include "broadcaster/shell/ui/common/ReportErrors.h"
#include "platform/core/Error.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

const QString kNoDetails = QStringLiteral("No details available");
const QString kPanelStyle = QStringLiteral("background: #eeeadb;");

// The hint serves as both the action's text and its tool tip.
QAction* makeAction(const char* name, const QString& hint, QObject* parent)
{
    auto* action = new QAction(hint, parent);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    return action;
}

// Draws the rows' tick boxes as radio buttons.
class RadioIndicatorStyle final : public QProxyStyle
{
public:
    // Only the item view's check indicator is replaced; every other element is drawn by the base
    // style.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorItemViewItemCheck) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOptionButton radio;
        // Copies the shared option fields, such as the state, rectangle and palette, into the
        // button option through its base-class part.
        static_cast<QStyleOption&>(radio) = *option;
        // A radio button has no third state, so a partly checked row is drawn from its On/Off
        // flags alone.
        radio.state &= ~State_NoChange;
        QProxyStyle::drawPrimitive(PE_IndicatorRadioButton, &radio, painter, widget);
    }
};

// A flat arrow button that follows its action's enabled state and triggers it.
QToolButton* actionButton(QAction* action, Qt::ArrowType arrow, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TfrmPluginlist::TfrmPluginlist(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmPluginlist1"));
    resize(322, 326);
    // The actions are built first because the menu and the side buttons take them, and
    // ApplyOptions at the end needs every widget to exist.
    buildActions();
    buildList();
    buildRight();
    QFrame* pBottom = buildBottom();

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(m_tvList, 1);
    topLayout->addWidget(m_pRight);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(7);
    splitter->addWidget(top);
    splitter->addWidget(pBottom);
    // The starting split in pixels between the rows and the details pane; the handle lets staff
    // change it.
    splitter->setSizes({202, 117});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    ApplyOptions();
}

void TfrmPluginlist::buildActions()
{
    m_alConfig = makeAction("alConfig", QStringLiteral("Configure plugin"), this);
    m_alMoveUp = makeAction("alMoveUp", QStringLiteral("Move plugin up"), this);
    m_alMoveDown = makeAction("alMoveDown", QStringLiteral("Move plugin down"), this);
    // Anything alConfigExecute throws, such as the unsupported-interface error, goes to
    // ReportErrors instead of out of the slot.
    connect(m_alConfig, &QAction::triggered, this,
            [this] { ReportErrors(this, [this] { alConfigExecute(); }); });
    // At the first row, or with no row highlighted, the target is -1 or lower, and MoveEntry
    // ignores it.
    connect(m_alMoveUp, &QAction::triggered, this,
            [this] { MoveEntry(focusedIndex(), focusedIndex() - 1); });
    connect(m_alMoveDown, &QAction::triggered, this,
            [this] { MoveEntry(focusedIndex(), focusedIndex() + 1); });
}

void TfrmPluginlist::buildList()
{
    m_tvList = new QTreeWidget(this);
    m_tvList->setObjectName(QStringLiteral("tvList"));
    m_tvList->setHeaderLabels({QStringLiteral("Details"), QStringLiteral("Config")});
    m_tvList->setRootIsDecorated(false);
    m_tvList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_puList = new QMenu(this);
    m_puList->setObjectName(QStringLiteral("puList"));
    m_puList->addAction(m_alMoveUp);
    m_puList->addAction(m_alMoveDown);
    m_puList->addSeparator();
    m_puList->addAction(m_alConfig);
    m_puList->setDefaultAction(m_alConfig);
    // The actions' enabled state is refreshed just before the menu opens, for the row highlighted
    // at that moment.
    connect(m_tvList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        m_puList->popup(m_tvList->viewport()->mapToGlobal(at));
    });
    // The style is parented to the frame so it is deleted with the frame; ApplyOptions sets it on
    // the tree only in radio mode.
    m_radioStyle = new RadioIndicatorStyle;
    m_radioStyle->setParent(this);
    connect(m_tvList, &QTreeWidget::itemChanged, this, &TfrmPluginlist::tvListChecked);
    // These are connected in this order, so the details and actions update before a newly
    // highlighted row becomes the chosen one.
    connect(m_tvList, &QTreeWidget::currentItemChanged, this, &TfrmPluginlist::tvListFocusChanged);
    connect(m_tvList, &QTreeWidget::currentItemChanged, this, &TfrmPluginlist::chooseFocused);
    // Double-click and activation both run the Config action, which either opens the settings or
    // chooses the row.
    connect(m_tvList, &QTreeWidget::itemDoubleClicked, m_alConfig, &QAction::trigger);
    connect(m_tvList, &QTreeWidget::itemActivated, m_alConfig, &QAction::trigger);
}

QFrame* TfrmPluginlist::buildBottom()
{
    auto* pBottom = new QFrame(this);
    pBottom->setObjectName(QStringLiteral("pBottom"));
    pBottom->setStyleSheet(kPanelStyle);
    m_lbDescription = new QLabel(pBottom);
    m_lbDescription->setObjectName(QStringLiteral("lbDescription"));
    m_lbDescription->setWordWrap(true);
    m_lbDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* bottomLayout = new QVBoxLayout(pBottom);
    bottomLayout->setContentsMargins(5, 5, 5, 5);
    bottomLayout->addWidget(m_lbDescription);
    return pBottom;
}

void TfrmPluginlist::buildRight()
{
    m_pRight = new QFrame(this);
    m_pRight->setObjectName(QStringLiteral("pRight"));
    m_pRight->setFixedWidth(42);
    m_pRight->setStyleSheet(kPanelStyle);
    m_sePriority = new QWidget(m_pRight);
    m_sePriority->setObjectName(QStringLiteral("sePriority"));
    auto* spinner = new QVBoxLayout(m_sePriority);
    spinner->setContentsMargins(0, 0, 0, 0);
    spinner->addWidget(actionButton(m_alMoveUp, Qt::UpArrow, m_sePriority));
    spinner->addWidget(actionButton(m_alMoveDown, Qt::DownArrow, m_sePriority));
    m_btConfig = new QToolButton(m_pRight);
    m_btConfig->setObjectName(QStringLiteral("btConfig"));
    m_btConfig->setDefaultAction(m_alConfig);
    m_btConfig->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_btConfig->setAutoRaise(true);
    auto* right = new QVBoxLayout(m_pRight);
    right->setContentsMargins(4, 4, 4, 4);
    right->addWidget(m_sePriority, 0, Qt::AlignHCenter);
    right->addWidget(m_btConfig, 0, Qt::AlignHCenter);
    right->addStretch();
}

// The list is not owned, and either pointer may be null; LoadList and SaveList then leave it
// untouched.
void TfrmPluginlist::setList(TOnDemandList* list, ConfigDocPtr section)
{
    m_list = list;
    m_section = std::move(section);
}

void TfrmPluginlist::LoadList()
{
    if (m_list && m_section)
        m_list->Load(*m_section);
    // Loading resets the options to priority, configure and radio buttons; a caller that wants
    // other options calls SetOptions afterwards.
    m_options = kPriority | kConfigure | kRadioButtons;
    if (m_list)
        m_list->Sort();
    rebuild();
    ApplyOptions();
    UpdateActions();
}

void TfrmPluginlist::SaveList()
{
    if (m_list && m_section)
        m_list->Save(*m_section);
}

// The rows are rebuilt because whether they carry tick boxes depends on the options.
void TfrmPluginlist::SetOptions(std::uint8_t options)
{
    m_options = options;
    rebuild();
    ApplyOptions();
}

bool TfrmPluginlist::radioMode() const
{
    // When both bits are set, check boxes win, so kRadioButtons|kCheckBoxes gives independent
    // ticks.
    return (m_options & kRadioButtons) && !(m_options & kCheckBoxes);
}

void TfrmPluginlist::ApplyOptions()
{
    m_tvList->setStyle(radioMode() ? m_radioStyle : nullptr);
    m_sePriority->setVisible((m_options & kPriority) != 0);
    m_btConfig->setVisible((m_options & kConfigure) != 0);
    m_pRight->setVisible((m_options & (kPriority | kConfigure)) != 0);
    m_tvList->setColumnHidden(1, true);
    m_tvList->setHeaderHidden(true);
    // The details of the highlighted row; with radio buttons that is the
    // chosen one, else none is highlighted yet.
    tvListFocusChanged();
}

void TfrmPluginlist::rebuild()
{
    // clear and setCheckState emit currentItemChanged and itemChanged; m_filling stops those
    // signals from being taken as staff's choices.
    m_filling = true;
    m_tvList->clear();
    const int count = m_list ? m_list->Count() : 0;
    for (int i = 0; i < count; ++i) {
        const OnDemandPtr entry = m_list->GetItem(i);
        auto* item = new QTreeWidgetItem(m_tvList, {entry->GetPlugin()->GetName(), QString()});
        // Without either tick option, the rows get no check state and so show no box.
        if (m_options & (kCheckBoxes | kRadioButtons))
            item->setCheckState(0, entry->GetSelected() ? Qt::Checked : Qt::Unchecked);
    }
    if (radioMode())
        selectChosenRow();
    m_filling = false;
}

// The highlighted row and the ticked one are one and the same.
void TfrmPluginlist::selectChosenRow()
{
    // The first selected entry wins if several are selected.
    for (int i = 0; m_list && i < m_list->Count(); ++i) {
        if (m_list->GetItem(i)->GetSelected()) {
            m_tvList->setCurrentItem(m_tvList->topLevelItem(i));
            return;
        }
    }
}

void TfrmPluginlist::chooseFocused()
{
    const int index = focusedIndex();
    // An already chosen row needs no change, which also makes re-highlighting the chosen row after
    // a rebuild a no-op.
    if (m_filling || !m_list || !radioMode() || index < 0 || m_list->GetItem(index)->GetSelected())
        return;
    for (int i = 0; i < m_list->Count(); ++i)
        m_list->GetItem(i)->SetSelected(i == index);
    // The ticks are set directly under m_filling so that tvListChecked does not treat them as
    // clicks.
    m_filling = true;
    for (int i = 0; i < m_tvList->topLevelItemCount(); ++i)
        m_tvList->topLevelItem(i)->setCheckState(0, i == index ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

int TfrmPluginlist::focusedIndex() const
{
    QTreeWidgetItem* item = m_tvList->currentItem();
    // The value is -1 when no row is highlighted.
    return item ? m_tvList->indexOfTopLevelItem(item) : -1;
}

void TfrmPluginlist::UpdateActions()
{
    const int index = focusedIndex();
    const int count = m_list ? m_list->Count() : 0;
    m_alConfig->setEnabled(index >= 0);
    m_sePriority->setEnabled(index >= 0);
    // With 3 rows, row 0 enables only Down, row 2 only Up and row 1 both; with no row highlighted
    // (-1), all of them are off.
    m_alMoveUp->setEnabled(index > 0);
    m_alMoveDown->setEnabled(index >= 0 && index < count - 1);
    m_btConfig->setText(QString());
}

void TfrmPluginlist::tvListChecked(QTreeWidgetItem* item)
{
    if (m_filling || !m_list)
        return;
    const int index = m_tvList->indexOfTopLevelItem(item);
    const bool checked = item->checkState(0) == Qt::Checked;
    if (m_options & kRadioButtons && !(m_options & kCheckBoxes)) {
        // Unticking the chosen row is undone, under m_filling so that the re-tick is not handled a
        // second time.
        if (!checked && m_list->GetItem(index)->GetSelected()) {
            // A radio button is cleared only by choosing another one.
            m_filling = true;
            item->setCheckState(0, Qt::Checked);
            m_filling = false;
            return;
        }
        // Any other tick first clears every entry, so at most one stays selected.
        for (int i = 0; i < m_list->Count(); ++i)
            m_list->GetItem(i)->SetSelected(false);
    }
    m_list->GetItem(index)->SetSelected(checked);
    if (m_options & kRadioButtons && !(m_options & kCheckBoxes))
        rebuildKeepingFocus(index);
}

void TfrmPluginlist::rebuildKeepingFocus(int index)
{
    // rebuild clears the tree and so loses the highlight; an index past the last row leaves
    // whatever rebuild highlighted.
    rebuild();
    if (QTreeWidgetItem* item = m_tvList->topLevelItem(index))
        m_tvList->setCurrentItem(item);
}

void TfrmPluginlist::tvListFocusChanged()
{
    UpdateActions();
    const int index = focusedIndex();
    // This also covers the case of no list, or an empty one.
    if (index < 0 || !m_list) {
        m_lbDescription->setText(kNoDetails);
        return;
    }
    const IPluginPtr& plugin = m_list->GetItem(index)->GetPlugin();
    // One line each; the label breaks lines at a line feed.
    m_lbDescription->setText(QStringLiteral("Name: %1\nVersion: %2\nDescription: %3")
                                 .arg(plugin->GetName(), PluginVersionToStr(plugin->GetVersion()),
                                      plugin->GetDescription()));
}

void TfrmPluginlist::alConfigExecute()
{
    const int index = focusedIndex();
    if (index < 0 || !m_list)
        return;
    const OnDemandPtr entry = m_list->GetItem(index);
    // Without the configure option, running Config makes this row the only chosen one, as a radio
    // pick does.
    if (!(m_options & kConfigure)) {
        for (int i = 0; i < m_list->Count(); ++i)
            m_list->GetItem(i)->SetSelected(false);
        entry->SetSelected(true);
        rebuildKeepingFocus(index);
        return;
    }
    auto* settings = dynamic_cast<IPluginConfig*>(entry->GetInstance().get());
    // The Error thrown here reaches ReportErrors through the action's slot.
    if (!settings)
        throw Error(QStringLiteral("Interface not supported"));
    // Each plug-in's settings live in their own subsection of the list's section, named by the
    // plug-in's key.
    settings->Configure(*m_section->GetSection(entry->GetPlugin()->GetKey()));
    // The settings dialog was modal, so the list's window is brought back to the front once it
    // returns.
    window()->raise();
    window()->activateWindow();
}

void TfrmPluginlist::MoveEntry(int from, int to)
{
    // Out-of-range, equal or negative indices do nothing, which is how the up/down actions at the
    // ends of the list are ignored.
    if (!m_list || to < 0 || to >= m_list->Count() || from == to || from < 0)
        return;
    // Numbered by position first: entries that share a priority (all of a
    // fresh list) would otherwise sort anywhere around the swapped pair.
    for (int i = 0; i < m_list->Count(); ++i)
        m_list->GetItem(i)->SetPriority(std::uint8_t(i));
    // Example: with A, B, C, D numbered 0 to 3, moving 2 to 1 gives C priority 1 and B priority 2;
    // sorting yields A, C, B, D, renumbered 0 to 3.
    const OnDemandPtr fromEntry = m_list->GetItem(from);
    const OnDemandPtr toEntry = m_list->GetItem(to);
    fromEntry->SetPriority(std::uint8_t(to));
    toEntry->SetPriority(std::uint8_t(from));
    m_list->Sort();
    for (int i = 0; i < m_list->Count(); ++i)
        m_list->GetItem(i)->SetPriority(std::uint8_t(i));
    // Painting is held off while the rows are cleared and refilled, so the tree is redrawn once.
    m_tvList->setUpdatesEnabled(false);
    rebuildKeepingFocus(to);
    m_tvList->setUpdatesEnabled(true);
    // The Up/Down enabling follows the highlighted row's new position.
    UpdateActions();
}

} // namespace kelvo
