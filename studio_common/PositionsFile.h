#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace kelvo {

class SuiteRoot;

// A saved place as the file holds it, in wide numbers: a window placed at a
// far end of the int range has edges beyond it.
struct SavedPosition
{
    qint64 left = 0;
    qint64 top = 0;
    bool operator==(const SavedPosition&) const = default;
};

// Window positions of the studio programs and Wirrel in "PosSettings.ini",
// section "Dialog_Positions", keyed by saved name and screen resolution
// ("OnAirS2111024x768Left"), so each resolution keeps its own placement.
// Keys of other names and resolutions are never touched.
class PositionsFile
{
public:
    static constexpr const char* kFileName = "PosSettings.ini";
    static constexpr const char* kSection = "Dialog_Positions";

    explicit PositionsFile(QString path);
    explicit PositionsFile(const SuiteRoot& root);

    static QString keyPrefix(const QString& savedName, QSize screen);

    // Where a window of the given size goes on the given screen: the saved
    // Left and Top, each key that is missing or not a number centring the
    // window on that axis. Like save(), throws when the folder is missing.
    SavedPosition load(const QString& savedName, const QRect& screen, QSize windowSize) const;

    // Writes Left and Top of the window's normal (restored) rectangle. The
    // suite root is created when the program starts, so only a folder
    // removed while the program runs makes this throw.
    void save(const QString& savedName, QSize screen, QPoint normalPosition) const;

private:
    QString m_path;
};

} // namespace kelvo
