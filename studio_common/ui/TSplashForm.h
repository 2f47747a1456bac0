#pragma once

#include <QWidget>

namespace kelvo {

// The start-up splash: black, borderless, centred on the screen, "LOADING"
// on an LED matrix. It has no behaviour of its own.
class TSplashForm final : public QWidget
{
    Q_OBJECT
public:
    TSplashForm();

    // Shows and paints it at once, before the event loop runs.
    void showNow();
};

// Hides a splash and lets it go, once the window it stood in for is ready;
// nothing for none.
void dismissSplash(QWidget* splash);

} // namespace kelvo
