#pragma once

#include "studio_common/ui/StudioDialog.h"

class QComboBox;

namespace kelvo {

// Asks the type of the files about to be imported.
class TLoadForm final : public StudioDialog
{
    Q_OBJECT
public:
    explicit TLoadForm(QWidget* mainWindow);
    // At every showing: the types file's lines, when there is one.
    void setTypes(const QStringList& types);
    QString typeText() const;

private:
    QComboBox* m_types;
};

// Tells the operator that a file lies outside the audio folders.
class TPathFailForm final : public StudioDialog
{
    Q_OBJECT
public:
    explicit TPathFailForm(QWidget* mainWindow);
};

} // namespace kelvo
