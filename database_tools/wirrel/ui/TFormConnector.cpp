/*
 * The connector's main window shows the folders, check labels, counter, progress and report, all
 * read from ConnectorEngine. Each button or folder choice calls one engine method and then
 * refresh, which copies the engine's state back into the widgets; the window keeps no copy of the
 * check results. A 500 ms timer updates the date labels and ticks the engine. Activation is
 * deferred to FormActivate, which activates the engine; it happens on first show or on a return
 * from a dialog of this program. Closing saves the window through TSavedForm.
 */
#include "database_tools/wirrel/ui/TFormConnector.h"

#include "database_tools/wirrel/engine/ConnectorEngine.h"
#include "database_tools/wirrel/ui/FolderEdit.h"
#include "platform/core/Clock.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LedClock.h"
#include "platform/ui/LedNumber.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/PositionsFile.h"
#include "studio_common/ui/TFormHelp.h"
#include "studio_common/ui/TSavedForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace kelvo::wirrel {
namespace {

// The object name lets findChild and the tests locate the label.
QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Labels are set on every refresh and every timer tick, so only a changed text is written.
void setIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

// Controls and their connections are set up before the help form and timer. refresh and the timer
// slot then run once, so the widgets show the engine's state and the date before the first tick.
// The saved-form helper is created last, once the window is complete.
TFormConnector::TFormConnector(ConnectorEngine& engine, const Clock& clock,
                               const PositionsFile& positions)
    : m_engine(engine), m_clock(clock)
{
    setObjectName(QStringLiteral("FormConnector"));
    setWindowTitle(QStringLiteral("Kelvo - Database Connector Version 2.11"));
    applyDarkStyle(this, Qt::black);
    setFixedSize(800, 572);
    buildControls();
    connectButtons();
    m_formHelp = new TFormHelp(TFormHelp::Variant::Reduced, this);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("VrTimerDate"));
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &TFormConnector::VrTimerDateTimer);
    m_timer->start();
    WindowDrag::enable(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TFormConnector::focusWindowChanged);
    refresh();
    VrTimerDateTimer();
    // It is keyed "DatabaseConnector211" in the positions file, and closeEvent calls its Save.
    m_savedForm = new TSavedForm(this, QStringLiteral("DatabaseConnector211"), positions);
}

TFormConnector::~TFormConnector() = default;

void TFormConnector::buildControls()
{
    m_data = new FolderEdit(QStringLiteral("DirectoryEditData"), this);
    m_playlist = new FolderEdit(QStringLiteral("DirectoryEditPlaylist"), this);
    // The indexes 0 to 2 match the index passed to the engine's audioFolder and setAudioFolder.
    m_audio[0] = new FolderEdit(QStringLiteral("DirectoryEditAudio"), this);
    m_audio[1] = new FolderEdit(QStringLiteral("DirectoryEditAudio2"), this);
    m_audio[2] = new FolderEdit(QStringLiteral("DirectoryEditAudio3"), this);
    m_labelDataCheck = makeLabel(QStringLiteral("LabelDataCheck"), QString(), this);
    m_labelAudioBase = makeLabel(QStringLiteral("LabelAudioBase"), QString(), this);
    m_labelStatus = makeLabel(QStringLiteral("LabelStatus"), QString(), this);
    m_statusLine = makeLabel(QStringLiteral("VrLabelError"), QString(), this);
    m_statusLine->setWordWrap(true);
    m_date1 = makeLabel(QStringLiteral("LabelDate1"), QString(), this);
    m_month = makeLabel(QStringLiteral("LabelMonth"), QString(), this);
    m_year = makeLabel(QStringLiteral("LabelYear"), QString(), this);
    m_date = makeLabel(QStringLiteral("LabelDate"), QString(), this);
    m_counter = new LedNumber(6, 0, 100000, 0, this);
    m_counter->setObjectName(QStringLiteral("VrNumCount"));
    m_clockDisplay = new LedClock(m_clock, this);
    m_clockDisplay->setObjectName(QStringLiteral("VrClockConnector"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("VrProgressBarCheck"));
    m_progress->setTextVisible(false);
    m_save =
        new DemoButton(QStringLiteral("VrDemoButtonSave"), QStringLiteral("Save and Exit"), this);
    m_checkData = new DemoButton(QStringLiteral("VrDemoButtonCheckData"),
                                 QStringLiteral("Check Database Connection"), this);
    m_checkAudio = new DemoButton(QStringLiteral("VrDemoButtonAudio"),
                                  QStringLiteral("Check Database Integrity"), this);
    m_remove =
        new DemoButton(QStringLiteral("VrDemoButtonRemove"), QStringLiteral("Remove Item"), this);
    m_help = new DemoButton(QStringLiteral("VrDemoButtonHelp"), QStringLiteral("About"), this);
    m_reportPanel = new QWidget(this);
    m_reportPanel->setObjectName(QStringLiteral("VrDisplayAudio"));
    // The memo and the close button are children of the report panel, so hiding the panel hides
    // both.
    m_memo = new QPlainTextEdit(m_reportPanel);
    m_memo->setObjectName(QStringLiteral("MemoStatus"));
    m_memo->setReadOnly(true);
    m_closeReport = new DemoButton(QStringLiteral("VrDemoButtonClose"),
                                   QStringLiteral("Close Status Window"), m_reportPanel);
    layOut();
}

void TFormConnector::layOut()
{
    auto* grid = new QGridLayout;
    int row = 0;
    // Each row puts its caption in column 0 and its widget across columns 1 to 3, then moves to
    // the next row.
    auto addRow = [&](const QString& caption, QWidget* widget) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(widget, row++, 1, 1, 3);
    };
    addRow(QStringLiteral("Data folder:"), m_data);
    addRow(QStringLiteral("Playlist folder:"), m_playlist);
    addRow(QStringLiteral("Audio folder 1:"), m_audio[0]);
    addRow(QStringLiteral("Audio folder 2:"), m_audio[1]);
    addRow(QStringLiteral("Audio folder 3:"), m_audio[2]);
    addRow(QStringLiteral("Database connection:"), m_labelDataCheck);
    addRow(QStringLiteral("Audio integrity:"), m_labelAudioBase);
    addRow(QStringLiteral("Overall status:"), m_labelStatus);
    // The counter and the progress bar share the grid's last row.
    grid->addWidget(m_counter, row, 0);
    grid->addWidget(m_progress, row++, 1, 1, 3);

    auto* dateRow = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_date1), static_cast<QWidget*>(m_date),
                       static_cast<QWidget*>(m_month), static_cast<QWidget*>(m_year)})
        dateRow->addWidget(w);
    dateRow->addStretch();
    dateRow->addWidget(m_clockDisplay);
    auto* version = makeLabel(QStringLiteral("LabelVersion"), QStringLiteral("V 2.2"), this);
    dateRow->addWidget(version);

    auto* buttons = new QHBoxLayout;
    for (DemoButton* b : {m_save, m_checkData, m_checkAudio, m_remove, m_help})
        buttons->addWidget(b);

    auto* panel = new QVBoxLayout(m_reportPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(m_memo, 1);
    panel->addWidget(m_closeReport, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Kelvo - Database Connector"), this);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    title->setFont(font);
    layout->addWidget(title);
    layout->addLayout(dateRow);
    layout->addLayout(grid);
    layout->addWidget(m_statusLine);
    layout->addWidget(m_reportPanel, 1);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TFormConnector::connectButtons()
{
    // Only the data folder tells the engine before its dialog opens, and the window refreshes
    // before the dialog appears.
    connect(m_data, &FolderEdit::beforeDialog, this, [this] {
        m_engine.beforeDataFolderDialog();
        refresh();
    });
    connect(m_data, &FolderEdit::folderChosen, this, [this](const QString& folder) {
        m_engine.setDataFolder(folder);
        refresh();
    });
    connect(m_playlist, &FolderEdit::folderChosen, this, [this](const QString& folder) {
        m_engine.setPlaylistFolder(folder);
        refresh();
    });
    for (int i = 0; i < 3; ++i)
        connect(m_audio[i], &FolderEdit::folderChosen, this, [this, i](const QString& folder) {
            m_engine.setAudioFolder(i, folder);
            refresh();
        });
    connect(m_checkData, &DemoButton::clicked, this, [this] {
        m_engine.checkConnection();
        refresh();
    });
    connect(m_save, &DemoButton::clicked, this, [this] {
        // refresh runs whatever saveAndExit returns. The window closes only when it returns true.
        const bool done = m_engine.saveAndExit();
        refresh();
        if (done)
            close();
    });
    connect(m_checkAudio, &DemoButton::clicked, this, [this] {
        m_engine.checkIntegrity();
        refresh();
    });
    connect(m_remove, &DemoButton::clicked, this, [this] {
        m_engine.removeItem();
        refresh();
    });
    connect(m_closeReport, &DemoButton::clicked, this, [this] {
        m_engine.closeStatusWindow();
        refresh();
    });
    connect(m_help, &DemoButton::clicked, this, [this] { m_formHelp->exec(); });
}

void TFormConnector::refresh()
{
    m_data->setText(m_engine.dataFolder());
    m_playlist->setText(m_engine.playlistFolder());
    for (int i = 0; i < 3; ++i)
        m_audio[i]->setText(m_engine.audioFolder(i));
    setIfChanged(m_labelDataCheck, m_engine.labelDataCheck());
    setIfChanged(m_labelAudioBase, m_engine.labelAudioBase());
    setIfChanged(m_labelStatus, m_engine.labelStatus());
    setIfChanged(m_statusLine, m_engine.statusLine());
    m_counter->setValue(m_engine.counter());
    // A maximum of at least 1 keeps QProgressBar out of its busy mode, which a 0..0 range shows.
    // The value is clamped to that maximum; for example, counter 0 with progressMaximum 0 gives
    // range 0..1 and value 0.
    m_progress->setMaximum(std::max(m_engine.progressMaximum(), 1));
    m_progress->setValue(std::min(m_engine.counter(), m_progress->maximum()));
    // The report is joined one line per entry and only reloaded into the memo when it differs.
    const QString report = m_engine.report().join(QLatin1Char('\n'));
    if (m_memo->toPlainText() != report)
        m_memo->setPlainText(report);
    m_reportPanel->setVisible(m_engine.reportVisible());
    m_checkAudio->setEnabled(m_engine.integrityEnabled());
    m_remove->setEnabled(m_engine.removeEnabled());
}

// Runs every 500 ms, once from the constructor, and by direct call from tests. The date parts come
// from the clock's wall time in the default locale's names.
void TFormConnector::VrTimerDateTimer()
{
    const QDate today = m_clock.wallTime().date();
    const QLocale locale;
    setIfChanged(m_date1, locale.toString(today, QStringLiteral("dddd")));
    setIfChanged(m_month, locale.toString(today, QStringLiteral("MMMM")));
    setIfChanged(m_year, locale.toString(today, QStringLiteral("yyyy")));
    setIfChanged(m_date, locale.toString(today, QStringLiteral("dd")));
    m_engine.tick();
    // Only the overall status is updated after the tick; the other labels wait for the next
    // refresh.
    setIfChanged(m_labelStatus, m_engine.labelStatus());
}

void TFormConnector::FormActivate()
{
    m_engine.activate();
    refresh();
}

bool TFormConnector::event(QEvent* event)
{
    // The window is the program's active form again when it takes over from
    // another window of this program (a dialog it opened), not when the
    // desktop hands the focus back from another program. Showing counts as
    // the first activation where no window manager activates windows.
    const bool first =
        !m_activated && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show);
    // A later activation counts only if another window of this program held the focus since the
    // last one.
    const bool again = m_activated && event->type() == QEvent::WindowActivate && m_dialogWasActive;
    if (first || again) {
        m_activated = true;
        // The flag is cleared so that a later return of focus from another program does not count.
        m_dialogWasActive = false;
        // A zero-delay timer runs FormActivate after this event has been handled, not in the
        // middle of it.
        QTimer::singleShot(0, this, &TFormConnector::FormActivate);
    }
    return QWidget::event(event);
}

void TFormConnector::focusWindowChanged(QWindow* window)
{
    // A null window, which means focus left the program, is ignored. Any other window of this
    // program that gains focus marks a dialog as active.
    if (window && window != windowHandle())
        m_dialogWasActive = true;
}

void TFormConnector::closeEvent(QCloseEvent* event)
{
    // The window is saved before the base close handling runs.
    m_savedForm->Save();
    QWidget::closeEvent(event);
}

} // namespace kelvo::wirrel
