/*
 * Wraps the encoders frame in a skinned window: it colours the frame's tool bar, list and panels,
 * adds a Hide button and drives status refreshes from a timer. Init hands the list to the frame
 * before it starts the timer, and Done stops the timer before the frame is done, so refreshes run
 * only in between. Showing and closing the window report visibility through a signal, and each
 * close also stores the window's position.
 */
#include "broadcaster/shell/ui/encoders/TfoKelvoEncoders.h"

#include "broadcaster/shell/ui/common/SkinButton.h"
#include "broadcaster/shell/ui/common/TBoxButton.h"
#include "broadcaster/shell/ui/encoders/TfrmScriptGUI.h"

#include <QAction>
#include <QCloseEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

const QColor kToolBarColour(0x00, 0x80, 0x00);
const QColor kListColour(0x85, 0x98, 0x7C);
const QColor kPanelColour(0x37, 0x37, 0x37);

// Sets the window and base colours along with every text role, and turns on auto-fill, since
// without it a widget does not paint its window colour.
void paint(QWidget* widget, const QColor& background, const QColor& text)
{
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::ButtonText, text);
    widget->setPalette(colours);
}

} // namespace

TfoKelvoEncoders::TfoKelvoEncoders(EncodersFrameServices services, const QString& guiIniPath,
                                   QWidget* parent)
    : TfoBaseKelvoSkinSize(QStringLiteral("foKelvoEncoders"), guiIniPath, parent)
{
    setWindowTitle(QStringLiteral("Encoders"));
    // Wider than designed: the tool bar's captions need it with this font.
    resize(560, 274 + kTitleBarHeight);
    m_frmEncoders1 = new TfrmEncoders(std::move(services), this);
    // The style paints tool bars itself; only a style sheet colours one.
    m_frmEncoders1->toolBar()->setStyleSheet(
        QStringLiteral("QToolBar { background: %1; border: none; spacing: 1px; }"
                       "QToolButton { color: white; padding: 1px 3px; }"
                       "QToolButton:disabled { color: #8fbf8f; }"
                       "QToolButton:checked { background: #005a00; }"
                       "QLabel { color: white; }")
            .arg(kToolBarColour.name()));
    paint(m_frmEncoders1->listView(), kListColour, Qt::black);
    paint(m_frmEncoders1->scriptPanel(), kPanelColour, Qt::white);
    // The script panel's box button takes the tool bar's green, so the two match.
    m_frmEncoders1->scriptPanel()->findChild<TBoxButton*>()->setColor(kToolBarColour);
    paint(m_frmEncoders1->rightPanel(), kPanelColour, Qt::white);
    m_frmEncoders1->toolButton4()->setVisible(true);
    m_frmEncoders1->menuLine1()->setVisible(true);

    m_btHide = new SkinButton(QStringLiteral("btHide"), QStringLiteral("Hide  "), true, this);
    m_btHide->setMinimumSize(45, 18);
    // Hide closes the window, which runs closeEvent, so the position is stored and the window is
    // reported hidden.
    connect(m_btHide, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_btHide);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 16, 16);
    layout->addLayout(top);
    // The spacing fills the rest of the title bar below the 14-pixel top margin and the 18-pixel
    // Hide row, so the frame starts just under the title bar.
    layout->addSpacing(kTitleBarHeight - 14 - 18);
    layout->addWidget(m_frmEncoders1, 1);

    m_timer1.setInterval(kRefreshMs);
    connect(&m_timer1, &QTimer::timeout, m_frmEncoders1, &TfrmEncoders::RefreshStatus);
    RestorePosition();
}

TfoKelvoEncoders::~TfoKelvoEncoders()
{
    // FreeEncodersWindow calls Done before it destroys the window, so under the host Done runs
    // twice.
    Done();
}

void TfoKelvoEncoders::Init(TEncoderList& encoders)
{
    m_frmEncoders1->Init(encoders);
    m_timer1.start();
}

void TfoKelvoEncoders::Done()
{
    m_timer1.stop();
    m_frmEncoders1->Done();
}

void TfoKelvoEncoders::showEvent(QShowEvent* event)
{
    TfoBaseKelvoSkinSize::showEvent(event);
    // The Hide button is lit each time the window appears.
    m_btHide->setLit(true);
    emit visibilityChanged(true);
}

void TfoKelvoEncoders::closeEvent(QCloseEvent* event)
{
    // The position is stored on every close, whether it comes from the Hide button, from
    // HideEncodersWindow or from FreeEncodersWindow.
    StorePosition();
    event->accept();
    emit visibilityChanged(false);
}

} // namespace kelvo
