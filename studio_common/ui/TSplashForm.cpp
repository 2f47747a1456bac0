/*
 * Builds the start-up splash: a 200 by 190 black window holding a cyan bevelled panel, with the
 * logo centred above an LED matrix that reads LOADING. showNow centres it and paints it
 * synchronously, so it appears before any event loop runs. dismissSplash hides it and schedules
 * its deletion.
 */
#include "studio_common/ui/TSplashForm.h"

#include "platform/ui/BevelFrame.h"
#include "platform/ui/DarkStyle.h"
#include "platform/ui/MatrixDisplay.h"
#include "studio_common/ui/KelvoLogo.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace kelvo {

TSplashForm::TSplashForm() : QWidget(nullptr, Qt::SplashScreen)
{
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("Kelvo"));
    applyDarkStyle(this, Qt::black);
    setFixedSize(200, 190);

    auto* blotter = new BevelFrame(QColor(0x00FFFF), QColor(0x008080), 2, this);
    blotter->setObjectName(QStringLiteral("VrBlotter1"));
    auto* logo = new KelvoLogo(blotter);
    auto* matrix = new MatrixDisplay(QStringLiteral("VrMatrix1"), 7, QColor(0x00FFFF), blotter);
    matrix->setText(QStringLiteral("LOADING"));
    matrix->setFixedHeight(34);

    auto* inner = new QVBoxLayout(blotter);
    // The stretches above and below the logo centre it in the space left over by the matrix pinned
    // at the bottom.
    inner->addStretch();
    inner->addWidget(logo, 0, Qt::AlignHCenter);
    inner->addStretch();
    inner->addWidget(matrix);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(blotter);
}

void TSplashForm::showNow()
{
    centreOn(this, nullptr);
    show();
    // repaint paints at once instead of queueing an update, and processEvents lets the window
    // system map the window, since no event loop is running yet.
    repaint();
    QCoreApplication::processEvents();
}

void dismissSplash(QWidget* splash)
{
    if (!splash)
        return;
    splash->hide();
    // deleteLater instead of delete, so a caller still inside one of the splash's own events is
    // not left holding a destroyed widget.
    splash->deleteLater();
}

} // namespace kelvo
