#pragma once

#include "audio_manager/engine/TagEditor.h"
#include "studio_common/ui/StudioDialog.h"

#include <QStringList>
#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace kelvo {

class DemoButton;
class Notifier;
class Prompter;
namespace dbase {
class Cursor;
}

namespace shelfmark {

// The tag editor: the library record beside the ID3v1 tag of its file, the
// file's MPEG values, copying either way, saving and removing the tag.
class TMP3TagForm final : public StudioDialog
{
    Q_OBJECT
public:
    // recordFile: the current record's file through the audio folders.
    TMP3TagForm(dbase::Cursor& library, std::function<QString()> recordFile, Prompter& prompter,
                Notifier& notifier, QWidget* mainWindow);

    void setCurrentFile(const QString& path);
    QString currentFile() const;
    bool ChangeFile();
    void ShowTagInfo();
    void SaveTag();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildRecordColumn(QGridLayout* grid);
    void buildPanel(QGridLayout* grid);
    void buildButtons(QGridLayout* grid);
    void fillGenres();
    void showRecord();
    void setSaveColour(bool changed);
    void toRecord(const char* field, const QString& text);
    void fromTag(const char* field, QLineEdit* edit);
    void moveRecord(bool forward);
    TagEditor::Texts editedTexts() const;
    void run(const std::function<void()>& action);

    dbase::Cursor& m_library;
    std::function<QString()> m_recordFile;
    Prompter& m_prompter;
    Notifier& m_notifier;
    TagEditor m_editor;
    bool m_filling = false;
    QList<QLineEdit*> m_recordEdits; // artist, title, album, comment, year, type
    QList<QLineEdit*> m_tagEdits;    // artist, title, album, comment, year
    QLineEdit* m_name;
    QLineEdit* m_currentFile;
    QComboBox* m_genre;
    QLabel* m_status;
    QLabel* m_version;
    QLabel* m_bitrate;
    QLabel* m_frame;
    QLabel* m_flags;
    QLabel* m_duration;
    DemoButton* m_save;
    QString m_saveStyle;
};

} // namespace shelfmark

} // namespace kelvo
