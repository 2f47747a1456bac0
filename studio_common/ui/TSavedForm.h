#pragma once

#include "studio_common/PositionsFile.h"

#include <QObject>

class QWidget;

namespace kelvo {

// Keeps a main window's position per screen resolution. It loads when it
// is created (create it last in the window's constructor, once the window
// has its size); the host calls Save first thing when it closes.
class TSavedForm final : public QObject
{
    Q_OBJECT
public:
    TSavedForm(QWidget* owner, QString savedName, PositionsFile file);

    void Load();
    void Save();

private:
    QWidget* m_owner;
    QString m_savedName;
    PositionsFile m_file;
};

} // namespace kelvo
