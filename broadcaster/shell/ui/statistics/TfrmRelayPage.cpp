/*
 * Gives every relay settings page a grid that is filled one row at a time. Each add call appends
 * at m_row and advances it, so controls appear in the order a subclass constructor creates them.
 * addCommon closes the page with the colour square and the private tick, and Load relies on both
 * existing. MountBox is the drop-down behind addMountList; it lets a page refill its items just
 * before the list opens and optionally ignore the keyboard. Subclasses call writeSummary from
 * their Save to store the fields shared by every relay.
 */
#include "broadcaster/shell/ui/statistics/TfrmRelayPage.h"

#include "broadcaster/shell/ui/common/RelayColor.h"
#include "broadcaster/shell/ui/common/SettingsControls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QToolButton>

namespace kelvo {
namespace {

// A drop-down that asks for its items each time it opens.
class MountBox final : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Runs before the list opens, so items it adds already show in the opened list.
    std::function<void()> beforePopup;
    bool takesNoKeys = false;

    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }

protected:
    // Accepting the key without passing it on stops both typing and arrow keys from changing the
    // selection.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (takesNoKeys)
            event->accept();
        else
            QComboBox::keyPressEvent(event);
    }
};

} // namespace

TfrmRelayPage::TfrmRelayPage(const QString& caption, QSize size, QWidget* parent)
    : TfrmPluginConfig(parent), m_grid(new QGridLayout(this))
{
    setCaptionText(caption);
    setDesignedSize(size);
    m_grid->setContentsMargins(10, 8, 10, 8);
    m_grid->setVerticalSpacing(4);
}

void TfrmRelayPage::Load(IConfigDoc& section)
{
    TfrmPluginConfig::Load(section);
    // addCommon must have run before Load, since the private tick is used here. The stored colour
    // is masked to 24 bits by setColor.
    setColor(std::uint32_t(section.ReadInteger(QStringLiteral("Color"), m_color)));
    m_eIsPrivate->setChecked(
        section.ReadBool(QStringLiteral("IsPrivate"), m_eIsPrivate->isChecked()));
}

void TfrmRelayPage::setColor(std::uint32_t color)
{
    // Only the low three bytes are kept; for example, 0x01FF0000 becomes 0xFF0000.
    m_color = color & 0xFFFFFF;
    m_eColor->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid "
                                           "black; }")
                                .arg(colorFromBgr(m_color).name()));
}

void TfrmRelayPage::addGroup(const QString& text)
{
    auto* label = new QLabel(text, this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // Group headings span both columns and take a row of their own.
    m_grid->addWidget(label, m_row++, 0, 1, 2);
}

void TfrmRelayPage::addRow(const QString& label, QWidget* control)
{
    // A list sized to its longest item would widen the page past its design.
    if (auto* list = qobject_cast<QComboBox*>(control))
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The label goes in column 0 and the control in column 1 of the same row.
    m_grid->addWidget(new QLabel(label, this), m_row, 0);
    m_grid->addWidget(control, m_row++, 1);
}

QLineEdit* TfrmRelayPage::addEdit(const char* name, const QString& label, const QString& text,
                                  bool password)
{
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QLatin1String(name));
    edit->setFrame(false);
    if (password)
        maskAsPassword(edit);
    addRow(label, edit);
    return edit;
}

QSpinBox* TfrmRelayPage::addBitrate(const char* name, const QString& label)
{
    auto* spin = new QSpinBox(this);
    spin->setObjectName(QLatin1String(name));
    // Starts at 24 kbps and accepts 1 to 999999.
    spin->setRange(1, 999999);
    spin->setValue(24);
    spin->setSuffix(QStringLiteral(" kbps"));
    addRow(label, spin);
    return spin;
}

QComboBox* TfrmRelayPage::addMountList(const QString& label, bool editable)
{
    auto* box = new MountBox(this);
    // Every mount list gets the same object name.
    box->setObjectName(QStringLiteral("eAlias"));
    box->setEditable(editable);
    addRow(label, box);
    return box;
}

void TfrmRelayPage::fillOnDropDown(QComboBox* box, std::function<void()> fill)
{
    // The cast requires a box made by addMountList.
    static_cast<MountBox*>(box)->beforePopup = std::move(fill);
}

void TfrmRelayPage::takeNoKeys(QComboBox* box)
{
    static_cast<MountBox*>(box)->takesNoKeys = true;
}

// This must be the last add call, since it puts the stretch under the final row.
void TfrmRelayPage::addCommon(bool privateByDefault)
{
    m_eColor = new QToolButton(this);
    m_eColor->setObjectName(QStringLiteral("eColor"));
    m_eColor->setFixedSize(25, 25);
    m_eColor->setCursor(Qt::PointingHandCursor);
    connect(m_eColor, &QToolButton::clicked, this, &TfrmRelayPage::chooseColor);
    m_grid->addWidget(new QLabel(QStringLiteral("Color on graph"), this), m_row, 0);
    m_grid->addWidget(m_eColor, m_row++, 1, Qt::AlignLeft);
    // Paints the square with the current colour, which is the default until Load.
    setColor(m_color);

    m_eIsPrivate = new QCheckBox(QStringLiteral("Private statistic relay"), this);
    m_eIsPrivate->setObjectName(QStringLiteral("eIsPrivate"));
    m_eIsPrivate->setChecked(privateByDefault);
    m_grid->addWidget(m_eIsPrivate, m_row++, 0, 1, 2);
    auto* note = new QLabel(QStringLiteral("(Do not show on Tunefold)"), this);
    note->setStyleSheet(QStringLiteral("color: grey;"));
    m_grid->addWidget(note, m_row++, 0, 1, 2);
    // The empty row after the last control takes any extra height, keeping the controls at the
    // top.
    m_grid->setRowStretch(m_row, 1);
}

void TfrmRelayPage::chooseColor()
{
    QColorDialog dialog(colorFromBgr(m_color), this);
    dialog.setObjectName(QStringLiteral("CD"));
    // Cancelling the dialog leaves the colour unchanged.
    if (dialog.exec() == QDialog::Accepted)
        setColor(bgrFromColor(dialog.selectedColor()));
}

void TfrmRelayPage::writeSummary(IConfigDoc& section, const QString& server, const QString& format,
                                 const QString& details) const
{
    section.WriteInteger(QStringLiteral("Color"), m_color);
    section.WriteString(QStringLiteral("Server"), server);
    if (!format.isEmpty())
        section.WriteString(QStringLiteral("Format"), format);
    section.WriteString(QStringLiteral("Details"), details);
    section.WriteBool(QStringLiteral("IsPrivate"), m_eIsPrivate->isChecked());
}

void TfrmRelayPage::showError(const QString& text)
{
    // A critical message box titled with the page's caption.
    QMessageBox::critical(this, captionText(), text);
}

} // namespace kelvo
