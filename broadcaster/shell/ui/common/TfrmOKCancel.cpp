/*
 * Builds the OK and Cancel bar: a coloured panel holding a sunken line above two right-aligned
 * buttons. Their clicks close the host dialog with kOK or kCancel through a queued call. When the
 * parent is a QDialog, the bar filters the dialog's key presses. Escape cancels, and Enter clicks
 * a focused button, passes on to a focused text editor, and otherwise closes with OK. Other keys
 * go on unchanged.
 */
#include "broadcaster/shell/ui/common/TfrmOKCancel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace kelvo {
namespace {

QPushButton* makeButton(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(65, 25);
    // Not auto-default, so a focused button does not become the dialog's default button; the event
    // filter decides what Enter does.
    button->setAutoDefault(false);
    return button;
}

// Controls that act on Enter themselves.
bool takesEnter(const QWidget* focused)
{
    return qobject_cast<const QPlainTextEdit*>(focused) ||
           qobject_cast<const QTextEdit*>(focused) || qobject_cast<const QAbstractButton*>(focused);
}

} // namespace

// m_host is null unless the parent is a QDialog. In that case the buttons close nothing and no
// keys are filtered.
TfrmOKCancel::TfrmOKCancel(QWidget* parent) : QFrame(parent), m_host(qobject_cast<QDialog*>(parent))
{
    setObjectName(QStringLiteral("frmOKCancel1"));
    setFixedHeight(kHeight);
    auto* pBottom = new QFrame(this);
    pBottom->setObjectName(QStringLiteral("pBottom"));
    pBottom->setStyleSheet(QStringLiteral("#pBottom { background: #d5d1c8; }"));
    auto* bevel = new QFrame(pBottom);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    m_btOK = makeButton("btOK", QStringLiteral("OK"), pBottom);
    m_btClose = makeButton("btClose", QStringLiteral("Cancel"), pBottom);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 0, 6, 4);
    buttons->addStretch();
    buttons->addWidget(m_btOK);
    buttons->addWidget(m_btClose);
    auto* column = new QVBoxLayout(pBottom);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bevel);
    column->addLayout(buttons);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pBottom);

    connect(m_btOK, &QPushButton::clicked, this, [this] { finish(kOK); });
    connect(m_btClose, &QPushButton::clicked, this, [this] { finish(kCancel); });
    if (m_host)
        m_host->installEventFilter(this);
}

void TfrmOKCancel::finish(int tag)
{
    // Queued, as a posted close: the click's own handling ends first.
    if (m_host)
        QMetaObject::invokeMethod(
            m_host, [host = m_host, tag] { host->done(tag); }, Qt::QueuedConnection);
}

bool TfrmOKCancel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_host || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        // Escape closes at once, not queued like the button clicks.
        m_host->done(kCancel);
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QFrame::eventFilter(watched, event);
    QWidget* focused = QApplication::focusWidget();
    // A focused button is clicked rather than the dialog closed, so Enter while Cancel has the
    // focus cancels.
    if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
        button->click();
        return true;
    }
    // Buttons were handled above, so this leaves text editors, whose Enter goes on to normal
    // handling. With no focus widget at all, Enter closes with OK.
    if (!takesEnter(focused)) {
        m_host->done(kOK);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace kelvo
