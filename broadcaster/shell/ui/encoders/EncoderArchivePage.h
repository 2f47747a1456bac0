#pragma once

#include <QWidget>

class QCheckBox;

namespace kelvo {

class IConfigDoc;
class TfrmFileSink;

// The "Stream Archive" page of every encoder kind: whether the stream is
// saved to file, and the archive file settings shown while it is.
class EncoderArchivePage : public QWidget
{
    Q_OBJECT
public:
    explicit EncoderArchivePage(QWidget* parent = nullptr);

    // "MustArchiveStream" in the encoder's section, the file settings in
    // its "FileSink" sub-section.
    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

    TfrmFileSink& fileSink() { return *m_frmFileSink1; }

private:
    void eSaveStreamClick();

    QCheckBox* m_eSaveStream;
    TfrmFileSink* m_frmFileSink1;
};

} // namespace kelvo
