/*
 * Shows a local help file in a text browser under a Hide button, restoring the window's stored
 * position when it is built and storing it again when it closes.
 */
#include "broadcaster/shell/ui/mainwindow/TfoKelvoHelp.h"

#include "broadcaster/shell/ui/common/SkinButton.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvo {

TfoKelvoHelp::TfoKelvoHelp(const QString& helpFile, const QString& guiIniPath, QWidget* parent)
    : TfoBaseKelvoSkinSize(QStringLiteral("foKelvoHelp"), guiIniPath, parent),
      m_browser(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Help"));
    resize(520, 480);
    m_browser->setObjectName(QStringLiteral("Browser"));
    // With external links off, the browser does not hand clicked links to the desktop.
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(QUrl::fromLocalFile(helpFile));

    auto* btHide = new SkinButton(QStringLiteral("btHide"), QStringLiteral("Hide  "), true, this);
    btHide->setFixedHeight(18);
    btHide->setMinimumWidth(45);
    btHide->setLit(true);
    connect(btHide, &QPushButton::clicked, this, &QWidget::close);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(btHide);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 14, 8, 8);
    outer->addLayout(top);
    // The top margin of 14 plus the 18-pixel button, plus this spacing, add up to kTitleBarHeight,
    // so the browser starts below the title bar.
    outer->addSpacing(kTitleBarHeight - 14 - 18);
    outer->addWidget(m_browser, 1);
    // Runs after resize, so a restored geometry takes the place of the default 520 by 480.
    RestorePosition();
}

void TfoKelvoHelp::closeEvent(QCloseEvent* event)
{
    // The position is stored before the base class handles the close.
    StorePosition();
    TfoBaseKelvoSkinSize::closeEvent(event);
}

} // namespace kelvo
