/*
 * Lays out the script panel by hand at fixed positions: a type combo and a data field on one row
 * under their labels, with a Send button after the field. FrameResize runs again on each resize
 * and stretches the data field to fill the width. Send or Enter emits sendRequested with the
 * current type and data.
 */
#include "broadcaster/shell/ui/encoders/TfrmScriptGUI.h"

#include "broadcaster/shell/ui/common/TBoxButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kelvo {
namespace {

constexpr int kRowTop = 20;
constexpr int kGap = 4;

} // namespace

TfrmScriptGUI::TfrmScriptGUI(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmScriptGUI1"));
    setFixedHeight(47);
    resize(384, 47);
    auto* lbKey = new QLabel(QStringLiteral("Script type"), this);
    lbKey->move(4, 2);
    auto* lbData = new QLabel(QStringLiteral("Script data"), this);
    lbData->move(140, 2);
    m_eKey = new QComboBox(this);
    m_eKey->setObjectName(QStringLiteral("eKey"));
    m_eKey->setEditable(true);
    // Editable, so a type outside this list can be typed in and sent as is.
    m_eKey->addItems({"CAPTION", "URL", "popup", "popupex", "data", "updatedata", "execjava",
                      "redirect", "EVENT", "CUE_EVENT", "UNCUE_EVENT", "BEGIN_ELEMENT_EVENT",
                      "END_ELEMENT_EVENT"});
    m_eKey->setCurrentText(QStringLiteral("CAPTION"));
    m_eKey->setGeometry(4, kRowTop, 132, 22);
    m_eData = new QLineEdit(this);
    m_eData->setObjectName(QStringLiteral("eData"));
    m_eData->move(140, kRowTop);
    m_btSend = new TBoxButton(this);
    m_btSend->setObjectName(QStringLiteral("btSend"));
    m_btSend->setText(QStringLiteral("Send"));
    m_btSend->resize(60, 22);
    connect(m_btSend, &QToolButton::clicked, this, &TfrmScriptGUI::send);
    // Enter in the data field sends instead of being typed.
    connect(m_eData, &QLineEdit::returnPressed, this, &TfrmScriptGUI::send);
    // Runs after the button is sized, because the field width is derived from the button's width.
    FrameResize();
}

QString TfrmScriptGUI::key() const
{
    return m_eKey->currentText();
}

QString TfrmScriptGUI::data() const
{
    return m_eData->text();
}

void TfrmScriptGUI::send()
{
    emit sendRequested(key(), data());
}

void TfrmScriptGUI::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}

void TfrmScriptGUI::FrameResize()
{
    // At a contents width of 384: 384 - 4 - 140 - 60 - 4 leaves 176 for the field, whose right
    // edge is at 315, so the button lands at x 320; the field never gets narrower than 20.
    const int width = std::max(20, contentsRect().width() - m_eKey->x() - m_eData->x() -
                                       m_btSend->width() - kGap);
    m_eData->setGeometry(m_eData->x(), kRowTop, width, 22);
    m_btSend->move(m_eData->geometry().right() + 1 + kGap, kRowTop);
}

} // namespace kelvo
