/*
 * Shows a small white panel of right-aligned captions beside bold current and peak listener totals
 * as plain text. Refresh copies both totals from the relay list when one is set and otherwise does
 * nothing, so the labels keep their previous text, which starts as 0.
 */
#include "broadcaster/shell/ui/statistics/TfrmViewersInfo.h"

#include "broadcaster/streaming/relays/TRelayList.h"

#include <QGridLayout>
#include <QLabel>

namespace kelvo {
namespace {

// Gives a new child label its text and style sheet in one step.
QLabel* label(const QString& text, const QString& style, QWidget* parent)
{
    auto* made = new QLabel(text, parent);
    made->setStyleSheet(style);
    return made;
}

} // namespace

TfrmViewersInfo::TfrmViewersInfo(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmViewersInfo1"));
    setFixedSize(104, 32);
    // The selector matches only this frame's object name, so the white background does not cascade
    // to the child labels.
    setStyleSheet(QStringLiteral("#frmViewersInfo1 { background: white; }"));
    const QString caption = QStringLiteral("color: #414141; font-size: 9px;");
    const QString digits = QStringLiteral(
        "color: #111111; font-family: monospace; font-size: 10px; font-weight: bold;");
    m_eViewers = label(QStringLiteral("0"), digits, this);
    m_eViewers->setObjectName(QStringLiteral("eViewers"));
    m_eViewersHigh = label(QStringLiteral("0"), digits, this);
    m_eViewersHigh->setObjectName(QStringLiteral("eViewers_high"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 1, 3, 1);
    grid->setSpacing(0);
    grid->setHorizontalSpacing(4);
    QLabel* current = label(QStringLiteral("Current"), caption, this);
    QLabel* peak = label(QStringLiteral("Peak"), caption, this);
    current->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    peak->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(current, 0, 0);
    grid->addWidget(m_eViewers, 0, 1);
    grid->addWidget(peak, 1, 0);
    grid->addWidget(m_eViewersHigh, 1, 1);
}

void TfrmViewersInfo::Refresh()
{
    if (!m_relays)
        return;
    // The labels hold exactly these numbers as text, which shownViewers and shownViewersHigh hand
    // back unchanged.
    m_eViewers->setText(QString::number(m_relays->GetViewers()));
    m_eViewersHigh->setText(QString::number(m_relays->GetViewersHigh()));
}

QString TfrmViewersInfo::shownViewers() const
{
    return m_eViewers->text();
}

QString TfrmViewersInfo::shownViewersHigh() const
{
    return m_eViewersHigh->text();
}

} // namespace kelvo
