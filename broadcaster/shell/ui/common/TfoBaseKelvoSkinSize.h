#pragma once

#include "broadcaster/shell/ui/common/TfoBaseKelvoSkin.h"

namespace kelvo {

// The answers of the borderless window's resize zones.
enum class HitZone
{
    Client = 1,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};

// Which edge or corner a point (client coordinates) of a window of the given
// size resizes; Client where it resizes nothing.
HitZone HitTestZone(int x, int y, int width, int height);

// The resizable skinned window: keeps its client size too and resizes at
// its edges and corners.
class TfoBaseKelvoSkinSize : public TfoBaseKelvoSkin
{
    Q_OBJECT
public:
    TfoBaseKelvoSkinSize(const QString& formName, QString guiIniPath, QWidget* parent = nullptr);

protected:
    void SavePosition(IniFile& ini) override;
    void LoadPosition(IniFile& ini) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace kelvo
