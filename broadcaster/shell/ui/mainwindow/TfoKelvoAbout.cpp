/*
 * Builds the about window from labels, two clickable addresses and a drawn logo, and shows it
 * modally in a local event loop. The three version labels are created empty with object names, and
 * ShowAboutWindow finds them by those names to fill them in before calling exec. exec returns when
 * closeEvent emits closed. The window lives on ShowAboutWindow's stack, so it is freed as soon as
 * exec returns.
 */
#include "broadcaster/shell/ui/mainwindow/TfoKelvoAbout.h"

#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/shell/ui/common/SkinButton.h"
#include "broadcaster/shell/ui/mainwindow/SendrixSites.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvo {
namespace {

QPixmap circlesLogo()
{
    // Three 28-pixel circles at x = 4, 32 and 60 end at 88 and span y 6 to 34, so they fit inside
    // the 90 by 40 pixmap.
    QPixmap pixmap(90, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(0xd0, 0x40, 0x40), QColor(0x40, 0xa0, 0x50),
                              QColor(0x40, 0x70, 0xd0)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        p.drawEllipse(QRect(4 + i * 28, 6, 28, 28));
    }
    return pixmap;
}

// An object name is set only when one is given; the named labels are the ones ShowAboutWindow
// later finds with findChild.
QLabel* text(const QString& caption, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(caption, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// A web address that opens when clicked.
QPushButton* link(const QString& address, QWidget* parent)
{
    auto* button = new QPushButton(address, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("color: #8fb0ff; text-decoration: underline; border: "
                                         "none; text-align: left;"));
    // The button is the connection's context, so the connection ends with the button. The URL is
    // read from the button's text at the moment of the click.
    QObject::connect(button, &QPushButton::clicked, button,
                     [button] { QDesktopServices::openUrl(QUrl(button->text())); });
    return button;
}

} // namespace

TfoKelvoAbout::TfoKelvoAbout(const QString& guiIniPath, QWidget* parent)
    : TfoBaseKelvoSkin(QStringLiteral("foKelvoAbout"), guiIniPath, parent)
{
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(305, 302);
    auto* logo = text(QString(), this, "imLogo");
    logo->setPixmap(circlesLogo());
    auto* imZorvelLogo = text(QString(), this, "imZorvelLogo");
    // The same logo at half size, 45 by 20.
    imZorvelLogo->setPixmap(circlesLogo().scaled(45, 20));

    auto* versions = new QGridLayout;
    versions->addWidget(text(QStringLiteral("Version"), this), 0, 0);
    versions->addWidget(text(QString(), this, "lbVersion"), 0, 1);
    versions->addWidget(text(QStringLiteral("Encoders"), this), 1, 0);
    versions->addWidget(text(QString(), this, "lbEncoders"), 1, 1);
    versions->addWidget(text(QStringLiteral("Statistic relays"), this), 2, 0);
    versions->addWidget(text(QString(), this, "lbRelays"), 2, 1);

    auto* btAbout = new SkinButton(QStringLiteral("btAbout"), QStringLiteral("OK"), false, this);
    // Closing the window runs closeEvent, which emits closed and so ends the loop in exec.
    connect(btAbout, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    // The top margin of kTitleBarHeight keeps the content below the skin's title bar.
    layout->setContentsMargins(16, kTitleBarHeight, 16, 12);
    layout->setSpacing(2);
    layout->addWidget(logo);
    layout->addWidget(text(QStringLiteral("Broadcaster components by MerrowAudio"), this));
    layout->addWidget(link(kMakerSite, this));
    auto* directory = new QHBoxLayout;
    directory->addWidget(imZorvelLogo);
    directory->addWidget(text(QStringLiteral("<b>Tunefold</b>"), this));
    directory->addStretch();
    layout->addLayout(directory);
    layout->addWidget(
        text(QStringLiteral("Visit Tunefold, the directory of Internet radio"), this));
    layout->addWidget(link(kDirectoryAddress, this));
    layout->addWidget(text(QStringLiteral("Powered by"), this));
    layout->addLayout(versions);
    layout->addStretch();
    layout->addWidget(text(QStringLiteral("Components: MerrowAudio"), this));
    layout->addWidget(btAbout, 0, Qt::AlignRight);
}

void TfoKelvoAbout::exec()
{
    // Application modality blocks input to the other windows while this one is shown.
    setWindowModality(Qt::ApplicationModal);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QEventLoop loop;
    // Without this connection the loop would never quit and exec would not return.
    connect(this, &TfoKelvoAbout::closed, &loop, &QEventLoop::quit);
    show();
    loop.exec();
}

void TfoKelvoAbout::closeEvent(QCloseEvent* event)
{
    // closed is emitted after the base class has handled the event, and that is what ends exec's
    // loop.
    TfoBaseKelvoSkin::closeEvent(event);
    emit closed();
}

void ShowAboutWindow(const QString& guiIniPath, QWidget* parent)
{
    TfoKelvoAbout about(guiIniPath, parent);
    // Each of these labels must exist under the name given in the constructor, because findChild's
    // result is used without a check.
    about.findChild<QLabel*>(QStringLiteral("lbVersion"))->setText(QStringLiteral("v2.6.0"));
    about.findChild<QLabel*>(QStringLiteral("lbEncoders"))->setText(QStringLiteral("v3.9.0"));
    about.findChild<QLabel*>(QStringLiteral("lbRelays"))->setText(QStringLiteral("v2.9.0"));
    about.exec();
}

} // namespace kelvo
