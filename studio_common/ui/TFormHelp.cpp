/*
 * Builds the about dialog on one coloured panel: brand header, a fixed-width notice, a painted
 * on-air sign, the links from kTargets and an OK button. addLinks makes a LinkLabel for each
 * target the variant takes and records its label name and TmoxUrl in m_links. urlOf looks
 * addresses up there, and a click opens one through openLink, which shows a failure in a box and
 * leaves the dialog open. The full variant uses screen placement and can be dragged; the reduced
 * one is placed over its main window.
 */
#include "studio_common/ui/TFormHelp.h"

#include "platform/core/Error.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvo {
namespace {

struct LinkTarget
{
    const char* labelName;
    const char* caption;
    const char* url;
    // A fullOnly target is skipped in the reduced form, together with the headings.
    bool fullOnly;
};

// In the order the dialog lists them; the fourth web site only in the full form.
const LinkTarget kTargets[] = {
    {"Label3", "www.kelvo.com", "https://www.kelvo.com", false},
    {"Label5", "www.kelvo.net", "https://www.kelvo.net", false},
    {"Label6", "www.kelvo.de", "https://www.kelvo.de", false},
    {"Label2", "www.kelvo.info", "https://www.kelvo.info", true},
    {"Label7", "support@kelvo.com", "mailto:support@kelvo.com", false},
};

const char* const kNotice = "Radio automation for the small station: on-air studio, playlists, "
                            "audio library, cart machine, DJ studio and Internet broadcaster.\n"
                            "Copyright \u00A9 Kelvo. All rights reserved.";

// The picture under the notice: an on-air sign.
QLabel* onAirPicture(QWidget* parent)
{
    // The sign's rectangle is inset by one pixel on each side, 1 to 119 across and 1 to 29 down.
    // Half of the 2-pixel pen falls outside the rectangle, so the border just fits inside the 120
    // by 30 pixmap.
    QPixmap pixmap(120, 30);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x400000), 2));
    painter.setBrush(QColor(0xC01010));
    painter.drawRoundedRect(QRectF(1, 1, 118, 28), 6, 6);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xFFE0E0));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("ON AIR"));
    // Painting is ended before the pixmap is handed to the label, so the label gets the finished
    // picture.
    painter.end();
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("ImageOnAir"));
    label->setPixmap(pixmap);
    return label;
}

} // namespace

TFormHelp::TFormHelp(Variant variant, QWidget* mainWindow, const QString& opener)
    : StudioDialog(variant == Variant::Full ? QStringLiteral("About Kelvo")
                                            : QStringLiteral("Kelvo Quick Help"),
                   QSize(), Qt::black, mainWindow,
                   variant == Variant::Full ? Placement::OverScreen : Placement::OverParent)
{
    setObjectName(QStringLiteral("FormHelp"));
    const bool full = variant == Variant::Full;

    // The stored colour 8165509 is blue 124, green 152, red 133.
    auto* display = new QFrame(this);
    display->setObjectName(QStringLiteral("VrDisplay1"));
    display->setAutoFillBackground(true);
    QPalette p = display->palette();
    p.setColor(QPalette::Window, QColor(133, 152, 124));
    p.setColor(QPalette::WindowText, Qt::black);
    display->setPalette(p);

    auto* panel = new QVBoxLayout(display);
    panel->setContentsMargins(12, 10, 12, 10);
    panel->addWidget(makeBrandHeader(display, true));
    auto* notice = new QLabel(QString::fromUtf8(kNotice), display);
    notice->setObjectName(QStringLiteral("LabelNotice"));
    notice->setWordWrap(true);
    // A fixed width makes the wrapped notice break at 260 pixels and sets the panel's width.
    notice->setFixedWidth(260);
    panel->addWidget(notice);
    panel->addWidget(onAirPicture(display), 0, Qt::AlignHCenter);

    addLinks(panel, display, full, opener);

    auto* ok = new DemoButton(QStringLiteral("VrDemoButtonOK"), QStringLiteral("OK"), display);
    ok->setDefault(true);
    connect(ok, &DemoButton::clicked, this, &QDialog::accept);
    panel->addWidget(ok, 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The dialog takes exactly its contents' size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(display);
    if (full)
        WindowDrag::enable(this);
}

// The headings and link labels; the reduced form leaves the full form's own out.
void TFormHelp::addLinks(QVBoxLayout* panel, QWidget* display, bool full, const QString& opener)
{
    // Headings appear only in the full form; the reduced form lists bare links.
    auto addHeading = [&](const char* text) {
        if (full)
            panel->addWidget(new QLabel(QString::fromLatin1(text), display));
    };
    addHeading("Official Websites:");
    for (const LinkTarget& target : kTargets) {
        if (target.fullOnly && !full)
            continue;
        // The Email heading goes right before Label7, the last target, so in the full form it
        // separates the address from the web sites.
        if (QByteArray(target.labelName) == "Label7")
            addHeading("Email:");
        const QString name = QString::fromLatin1(target.labelName);
        m_links.push_back({name, TmoxUrl(QString::fromLatin1(target.url), opener)});
        auto* label = new LinkLabel(name, QString::fromLatin1(target.caption), display);
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, QColor(0x00007F));
        label->setPalette(lp);
        // The handler keeps an index, not a pointer or reference, because a later push_back can
        // reallocate m_links and move its elements.
        const std::size_t index = m_links.size() - 1;
        connect(label, &LinkLabel::clicked, this, [this, index] { openLink(m_links[index].url); });
        panel->addWidget(label);
    }
}

QString TFormHelp::urlOf(const QString& labelName) const
{
    for (const Link& link : m_links)
        if (link.labelName == labelName)
            return link.url.url();
    // For example "Label2" in the reduced form: that target was skipped, so nothing matches.
    return QString();
}

void TFormHelp::openLink(const TmoxUrl& url)
{
    try {
        // A failing Execute throws Error; it is caught so the box shows the reason and the dialog
        // stays open.
        url.Execute();
    } catch (const Error& error) {
        QMessageBox::critical(this, windowTitle(), error.text());
    }
}

} // namespace kelvo
