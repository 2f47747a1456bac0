#pragma once

#include "studio_common/ui/StudioDialog.h"

#include <QStringList>

class QComboBox;

namespace kelvo {

namespace shelfmark {

// Asks the type of the files about to be imported.
class TLoadForm final : public StudioDialog
{
    Q_OBJECT
public:
    // typesFile: the item types file of the data folder.
    TLoadForm(QWidget* mainWindow, const QString& typesFile);
    QString typeText() const;

protected:
    // At every showing the types file's lines, when it is there, replace
    // the entries, also with none.
    void showEvent(QShowEvent* event) override;

private:
    QString m_typesFile;
    QComboBox* m_types;
};

// Tells the operator that a file lies outside the audio folders, naming
// the file and the folders it must lie under.
class TPathFailForm final : public StudioDialog
{
    Q_OBJECT
public:
    TPathFailForm(QWidget* mainWindow, const QString& file, const QStringList& audioFolders);
};

} // namespace shelfmark

} // namespace kelvo
