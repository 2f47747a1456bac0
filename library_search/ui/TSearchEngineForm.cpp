/*
 * A modal dialog that shows a SearchEngine's state and forwards each user action to it. Every
 * engine action that can fail goes through run, which reports an Error through the notifier and
 * then repaints all controls from the engine with showEngine. m_showing is set while the form
 * itself writes into its controls, so the signals those writes emit do not reach the engine again.
 * While the engine waits for its search file, a timer polls the build and the counter shows
 * dashes. Each window activation, and each return from the preview or the help, calls the engine's
 * activate.
 */
#include "library_search/ui/TSearchEngineForm.h"

#include "library_search/engine/SearchEngine.h"
#include "library_search/ui/TGrpListForm.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/ui/KelvoLogo.h"
#include "studio_common/ui/TFormHelp.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

namespace kelvo {
namespace {

// How often a waiting form asks whether the search file is ready.
constexpr int kBuildPollMs = 100;

// The hidden data-aware edits and their fields, in the order of AudioItem.
constexpr std::array<const char*, 15> kHiddenEdits = {
    "DBEditArtist",    "DBEditTitle",    "DBEditTime",       "DBEditType",      "DBEditFile",
    "DBEditAlbum",     "DBEditYear",     "DBEditComment",    "DBEditEndtype",   "DBEditIntro1",
    "DBEditFadeInPos", "DBEditFadeInSp", "DBEditFadeOutPos", "DBEditFadeOutSp", "DBEditInfo"};

// The new label belongs to parent; for bold, a copy of its font is changed and set back.
QLabel* label(const QString& text, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

TSearchEngineForm::TSearchEngineForm(SearchEngine& engine, TGrpListForm* printedList,
                                     Notifier& notifier, QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo  - Database Search Engine"), QSize(800, 572),
                   QColor(Qt::black), mainWindow),
      m_engine(engine), m_printedList(printedList), m_notifier(notifier),
      m_comboType(new QComboBox(this)), m_edFilterText(new QLineEdit(this)),
      m_radioArtist(new QRadioButton(QStringLiteral("Artist"), this)),
      m_radioTitle(new QRadioButton(QStringLiteral("Title"), this)),
      m_vrNumItem(new QLCDNumber(6, this)), m_buildProgress(new QLabel(this)),
      m_buildPoll(new QTimer(this)), m_grid(new QTableView(this)),
      m_select(
          new DemoButton(QStringLiteral("VrDemoButtonSelect"), QStringLiteral("Select"), this)),
      m_reset(new DemoButton(QStringLiteral("VrDemoButtonReset"),
                             QStringLiteral("Reset && Refresh"), this)),
      m_cancel(
          new DemoButton(QStringLiteral("VrDemoButtonCancel"), QStringLiteral("Cancel"), this)),
      m_search(new DemoButton(QStringLiteral("VrDemoButtonSearch"), QStringLiteral("Search"), this))
{
    setObjectName(QStringLiteral("SearchEngineForm"));
    setUpEdits();
    setUpGrid();
    // The third button and the letter buttons must exist before the loop below clears autoDefault
    // on every DemoButton child.
    DemoButton* third = makeThirdButton();
    makeLetterButtons();
    // The form has no default button: Enter in the edits does nothing.
    for (DemoButton* b : findChildren<DemoButton*>())
        b->setAutoDefault(false);
    connectControls();
    buildLayout(third);
    WindowDrag::enable(this);
    // Runs after all connections exist; m_showing keeps the widget signals it causes from reaching
    // the engine.
    showEngine();
}

void TSearchEngineForm::setUpEdits()
{
    m_comboType->setObjectName(QStringLiteral("ComboType"));
    m_comboType->setEditable(true);
    // Every keystroke is a type of its own: no completion, no new entries.
    m_comboType->setCompleter(nullptr);
    m_comboType->setInsertPolicy(QComboBox::NoInsert);
    // 29 entries show before the popup scrolls.
    m_comboType->setMaxVisibleItems(29);
    m_edFilterText->setObjectName(QStringLiteral("EdFilterText"));
    m_radioArtist->setObjectName(QStringLiteral("RadioButtonArtist"));
    m_radioTitle->setObjectName(QStringLiteral("RadioButtonTitle"));
    m_vrNumItem->setObjectName(QStringLiteral("VrNumItem"));
    applyLedStyle(m_vrNumItem);
    m_vrNumItem->setFrameShape(QFrame::Box);
    m_buildProgress->setObjectName(QStringLiteral("SearchBuildProgress"));
    m_buildProgress->setWordWrap(true);
    m_buildProgress->setFixedWidth(130);
    // The progress label stays hidden until showWaiting sees the engine waiting.
    m_buildProgress->hide();
    // The timer is only given its interval here; showWaiting starts and stops it.
    m_buildPoll->setInterval(kBuildPollMs);
    // showCurrentRow fills these by index from the current item's values, so there must be no more
    // values than the 15 edits.
    for (const char* name : kHiddenEdits) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->hide();
        m_hiddenEdits << edit;
    }
}

void TSearchEngineForm::setUpGrid()
{
    m_grid->setObjectName(QStringLiteral("DBGridTitles"));
    // The grid shows the engine's row model directly; the model is not owned by the view.
    m_grid->setModel(&m_engine.rows());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->verticalHeader()->setFixedWidth(12);
    m_grid->horizontalHeader()->setHighlightSections(false);
    const int widths[] = {250, 250, 85, 132};
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    // The selected row stays marked when the grid loses the focus.
    QPalette gridPalette = m_grid->palette();
    // Copying the active highlight colours into the inactive group keeps the selection visible
    // without the focus.
    gridPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                         gridPalette.color(QPalette::Active, QPalette::Highlight));
    gridPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         gridPalette.color(QPalette::Active, QPalette::HighlightedText));
    m_grid->setPalette(gridPalette);
    // Double-clicks on the viewport go through eventFilter to Select.
    m_grid->viewport()->installEventFilter(this);
    // currentRowChanged also fires for the form's own changes of the current row; gridRowChanged
    // drops those while m_showing is set.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { gridRowChanged(current.row()); });
}

DemoButton* TSearchEngineForm::makeThirdButton()
{
    DemoButton* third = nullptr;
    // Print and PrintAsHelp both open the preview and differ only in the button's object name.
    switch (m_engine.settings().thirdButton) {
    case SearchSettings::ThirdButton::Print:
        third = new DemoButton(QStringLiteral("VrDemoButtonPrint"), QStringLiteral("Print"), this);
        connect(third, &DemoButton::clicked, this, &TSearchEngineForm::VrDemoButtonPrintClick);
        break;
    case SearchSettings::ThirdButton::PrintAsHelp:
        third = new DemoButton(QStringLiteral("VrDemoButtonHelp"), QStringLiteral("Print"), this);
        connect(third, &DemoButton::clicked, this, &TSearchEngineForm::VrDemoButtonPrintClick);
        break;
    case SearchSettings::ThirdButton::Help:
        third = new DemoButton(QStringLiteral("VrDemoButtonHelp"), QStringLiteral("Help"), this);
        connect(third, &DemoButton::clicked, this, &TSearchEngineForm::VrDemoButtonHelpClick);
        break;
    }
    return third;
}

void TSearchEngineForm::makeLetterButtons()
{
    // Builds 26 buttons, A to Z, each named VrDemoButton followed by its letter.
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString letter(QLatin1Char{c});
        auto* button = new DemoButton(QStringLiteral("VrDemoButton") + letter, letter, this);
        button->setFixedSize(26, 24);
        // Appends to the button's existing style sheet, so its other styling stays.
        button->setStyleSheet(button->styleSheet() +
                              QStringLiteral("QPushButton { padding: 0px; }"));
        connect(button, &DemoButton::clicked, this,
                [this, c] { run([&] { m_engine.letterClicked(QLatin1Char(c)); }); });
        m_letters << button;
    }
}

void TSearchEngineForm::connectControls()
{
    connect(m_select, &DemoButton::clicked, this, &TSearchEngineForm::VrDemoButtonSelectClick);
    connect(m_reset, &DemoButton::clicked, this, [this] { run([&] { m_engine.resetClicked(); }); });
    // The form closes only when the engine's cancel succeeded.
    connect(m_cancel, &DemoButton::clicked, this, [this] {
        if (run([&] { m_engine.cancelClicked(); }))
            reject();
    });
    connect(m_search, &DemoButton::clicked, this,
            [this] { run([&] { m_engine.searchClicked(); }); });
    // waiting is checked again on each tick, since the engine may have finished since the last
    // tick; the showEngine inside run then stops the timer.
    connect(m_buildPoll, &QTimer::timeout, this, [this] {
        if (m_engine.waiting())
            run([&] { m_engine.pollSearchBuild(); });
    });
    // showEngine's setEditText emits editTextChanged, which m_showing filters out.
    connect(m_comboType, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_showing)
            run([&] { m_engine.typeTextChanged(text); });
    });
    // Not wrapped in run: an Error here is not caught by the form, and no repaint follows.
    connect(m_edFilterText, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing)
            m_engine.setFilterText(text);
    });
    // Only the artist button is connected: checking Title turns Artist off, which sends false and
    // selects Title.
    connect(m_radioArtist, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_showing)
            m_engine.setSearchField(on ? SearchField::Artist : SearchField::Title);
    });
}

void TSearchEngineForm::buildLayout(DemoButton* third)
{
    auto* buttons = new QVBoxLayout;
    for (DemoButton* b : {m_select, m_reset, third, m_cancel}) {
        b->setFixedWidth(130);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* texts = new QVBoxLayout;
    texts->addWidget(label(QStringLiteral("Type Filter"), this, true));
    texts->addWidget(m_comboType);
    texts->addSpacing(10);
    texts->addWidget(label(QStringLiteral("Text Search"), this, true));
    texts->addWidget(m_edFilterText);
    texts->addStretch();

    QVBoxLayout* filter = filterColumn();
    QVBoxLayout* counter = counterColumn();

    auto* top = new QHBoxLayout;
    top->addLayout(buttons);
    top->addSpacing(8);
    // The text column takes all spare width; the other columns keep their size.
    top->addLayout(texts, 1);
    top->addSpacing(8);
    top->addLayout(filter);
    top->addSpacing(8);
    top->addLayout(counter);

    auto* caption = new QHBoxLayout;
    caption->addWidget(makeBrandHeader(this));
    caption->addStretch();
    caption->addWidget(label(windowTitle(), this, true));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 10);
    layout->addLayout(caption);
    layout->addLayout(top);
    // The grid takes all spare height.
    layout->addWidget(m_grid, 1);
}

QVBoxLayout* TSearchEngineForm::filterColumn()
{
    auto* letters = new QGridLayout;
    letters->setSpacing(2);
    // Nine letters per row: 'J' (index 9) goes to row 1, column 0, and 'Z' (index 25) to row 2,
    // column 7.
    for (int i = 0; i < m_letters.size(); ++i)
        letters->addWidget(m_letters[i], i / 9, i % 9);
    auto* choice = new QHBoxLayout;
    choice->addWidget(m_radioArtist);
    choice->addWidget(m_radioTitle);
    choice->addStretch();
    auto* filter = new QVBoxLayout;
    filter->addWidget(label(QStringLiteral("Filter"), this, true));
    filter->addLayout(choice);
    filter->addLayout(letters);
    filter->addStretch();
    return filter;
}

QVBoxLayout* TSearchEngineForm::counterColumn()
{
    auto* counter = new QVBoxLayout;
    auto* heading = label(QStringLiteral("FILTERED"), this, true);
    heading->setAlignment(Qt::AlignCenter);
    counter->addWidget(heading);
    m_vrNumItem->setFixedSize(130, 40);
    counter->addWidget(m_vrNumItem);
    counter->addWidget(m_buildProgress);
    m_search->setFixedWidth(130);
    counter->addWidget(m_search);
    counter->addStretch();
    return counter;
}

bool TSearchEngineForm::event(QEvent* event)
{
    // The base handler below still runs for every event, including the activation.
    if (event->type() == QEvent::WindowActivate) {
        // The return from the notice of a failed activation is no new try:
        // a file that cannot be read would otherwise bring the notice back
        // for ever.
        if (m_activationFailed)
            m_activationFailed = false;
        else
            FormActivate();
    }
    return StudioDialog::event(event);
}

bool TSearchEngineForm::eventFilter(QObject* watched, QEvent* event)
{
    // Any double-click on the viewport, even below the last row, acts as Select; returning true
    // keeps the view from handling it.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        VrDemoButtonSelectClick();
        return true;
    }
    return StudioDialog::eventFilter(watched, event);
}

void TSearchEngineForm::keyPressEvent(QKeyEvent* event)
{
    // Only Cancel closes the form.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    StudioDialog::keyPressEvent(event);
}

// m_showing stays set while the action runs, so widget signals caused by the engine's changes are
// ignored. Only Error is caught.
bool TSearchEngineForm::run(const std::function<void()>& action)
{
    bool done = false;
    m_showing = true;
    try {
        action();
        done = true;
    } catch (const Error& error) {
        // The rest of the action does not run and the form stays open.
        m_showing = false;
        m_notifier.error(error.text());
    }
    m_showing = false;
    // Repaints from the engine after success and after failure alike.
    showEngine();
    return done;
}

void TSearchEngineForm::FormActivate()
{
    // A failure sets the flag, so the activation that follows when the notice closes is skipped
    // once.
    m_activationFailed = !run([&] { m_engine.activate(); });
}

void TSearchEngineForm::VrDemoButtonSelectClick()
{
    // No row is shown while the form waits: there is nothing to select.
    if (m_engine.waiting())
        return;
    // The result is read only when run succeeded.
    auto result = SearchSettings::SelectResult::Accept;
    if (!run([&] { result = m_engine.selectClicked(); }))
        return;
    // Any result other than Accept closes the form as rejected.
    if (result == SearchSettings::SelectResult::Accept)
        accept();
    else
        reject();
}

void TSearchEngineForm::VrDemoButtonPrintClick()
{
    // Without a printed list, Print does nothing.
    if (!m_printedList)
        return;
    run([&] { m_printedList->preview(m_engine.library(), this); });
    // Runs even when the preview failed, so the engine is activated again.
    returnedFromDialog();
}

void TSearchEngineForm::VrDemoButtonHelpClick()
{
    {
        // The scope destroys the help dialog before the form is activated again.
        TFormHelp help(TFormHelp::Variant::Reduced, this);
        help.exec();
    }
    returnedFromDialog();
}

// Only a visible form is activated, so a form closed meanwhile stays inactive.
void TSearchEngineForm::returnedFromDialog()
{
    // Coming back from the preview or the help is an activation, also where
    // the platform does not activate the form again by itself.
    if (isVisible())
        FormActivate();
}

void TSearchEngineForm::showEngine()
{
    // Suppresses the change signals from the setters below.
    m_showing = true;
    const QStringList& types = m_engine.typeList();
    QStringList shown;
    for (int i = 0; i < m_comboType->count(); ++i)
        shown << m_comboType->itemText(i);
    // The items are rebuilt only when the engine's list differs. clear() also empties the edit
    // text, which the next step puts back.
    if (shown != types) {
        m_comboType->clear();
        m_comboType->addItems(types);
    }
    if (m_comboType->currentText() != m_engine.typeText())
        m_comboType->setEditText(m_engine.typeText());
    if (m_edFilterText->text() != m_engine.filterText())
        m_edFilterText->setText(m_engine.filterText());
    // Both buttons are set from the one field, so they always agree.
    m_radioArtist->setChecked(m_engine.searchField() == SearchField::Artist);
    m_radioTitle->setChecked(m_engine.searchField() == SearchField::Title);
    // Zero-padded to six digits to fill the six-digit display; 42 shows as "000042".
    m_vrNumItem->display(QStringLiteral("%1").arg(m_engine.counter(), 6, 10, QLatin1Char('0')));
    m_showing = false;
    // Runs after the counter is set, so while the engine waits the dashes replace it.
    showWaiting();
    showCurrentRow();
}

void TSearchEngineForm::showWaiting()
{
    // No longer waiting: the timer stops, and the counter set by showEngine stays.
    if (!m_engine.waiting()) {
        m_buildPoll->stop();
        m_buildProgress->hide();
        return;
    }
    m_vrNumItem->display(QStringLiteral("------"));
    m_buildProgress->setText(searchPreparingText(m_engine.buildProgress()));
    m_buildProgress->show();
    // Starting only an inactive timer keeps each poll's repaint from restarting the interval.
    if (!m_buildPoll->isActive())
        m_buildPoll->start();
}

void TSearchEngineForm::showCurrentRow()
{
    const dbase::Cursor& library = m_engine.library();
    // While waiting, finding the current row would be the long pass itself.
    const int row =
        library.isOpen() && !m_engine.waiting() ? m_engine.rows().rowOf(library.recNo()) : -1;
    // Keeps setCurrentIndex's currentRowChanged from sending the row back to the engine.
    m_showing = true;
    if (row < 0)
        m_grid->selectionModel()->clearCurrentIndex();
    else {
        const QModelIndex index = m_engine.rows().index(row, 0);
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
    }
    m_showing = false;
    // Filled outside the m_showing guard, since these edits are read-only and connected to
    // nothing.
    const auto values = m_engine.currentItem().values();
    for (std::size_t i = 0; i < values.size(); ++i)
        m_hiddenEdits[int(i)]->setText(values[i]);
}

void TSearchEngineForm::gridRowChanged(int row)
{
    // Ignores changes made by the form itself and a row of -1 (no current index).
    if (m_showing || row < 0)
        return;
    m_showing = true;
    try {
        // Like run, except that only the current row is repainted afterwards, not the whole engine
        // state.
        m_engine.gridRowChosen(row);
    } catch (const Error& error) {
        m_showing = false;
        m_notifier.error(error.text());
    }
    m_showing = false;
    // Runs after success and failure alike, so the grid shows the engine's current row even when
    // the choice failed.
    showCurrentRow();
}

} // namespace kelvo
