#pragma once

#include "broadcaster/shell/ui/common/TfoBaseKelvoSkin.h"

namespace kelvo {

// The about window: the makers, the directory service and the versions.
class TfoKelvoAbout final : public TfoBaseKelvoSkin
{
    Q_OBJECT
public:
    explicit TfoKelvoAbout(const QString& guiIniPath, QWidget* parent = nullptr);

    // Shows it modally until OK or its close.
    void exec();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Makes the window with its versions, shows it modally and frees it.
void ShowAboutWindow(const QString& guiIniPath, QWidget* parent = nullptr);

} // namespace kelvo
