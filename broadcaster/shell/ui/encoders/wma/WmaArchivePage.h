#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace kelvo {

class IConfigDoc;

// The "Stream Archive" page of the Windows Media settings: whether the
// stream is also saved to a file, that file, and whether each session makes
// a new one.
class WmaArchivePage : public QWidget
{
    Q_OBJECT
public:
    explicit WmaArchivePage(QWidget* parent);

    // In the converter's section.
    void Load(const IConfigDoc& converter);
    void Save(IConfigDoc& converter);

private:
    void buildSplitOptions(QWidget* parent);
    void browseArchive();

    QCheckBox* m_eSaveStream;
    QWidget* m_pArchiveFile;
    QLineEdit* m_eFilename;
    QButtonGroup* m_eSplitType;
};

} // namespace kelvo
