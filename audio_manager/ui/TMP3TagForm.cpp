/*
 * A dialog that puts the current library record's fields beside the ID3v1 tag edits of its file,
 * above the MPEG values TagEditor reports. Every file, record and tag action goes through run(),
 * which reports an Error through the notifier and then refreshes the whole form from the cursor
 * and the editor with ShowTagInfo. Record edits write into the cursor on each keystroke, while tag
 * edits only change TagEditor when saved. The Save button turns red once the operator changes a
 * tag edit or the genre, and grey after each refresh. m_filling keeps programmatic filling from
 * counting as such a change.
 */
#include "audio_manager/ui/TMP3TagForm.h"

#include "audio_manager/engine/GenreList.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/ui/DemoButton.h"
#include "platform/ui/WindowDrag.h"
#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace kelvo::shelfmark {
namespace {

// Parallel tables indexed by form row. Entries 0–4 are shared by record edits, tag edits and copy
// buttons; entry 5, the type, exists only in the record column.
constexpr const char* kRecordFields[] = {"ARTIST", "TITLE", "ALBUM", "COMMENT", "YEAR", "TYPE"};
constexpr const char* kRecordNames[] = {"DBEditArtist",  "DBEditTitle", "DBEditAlbum",
                                        "DBEditComment", "DBEditYear",  "DBEditType"};
// The widths of those fields: an edit takes no more than its field keeps.
constexpr int kRecordWidths[] = {30, 30, 30, 30, 4, 12};
constexpr const char* kTagNames[] = {"MP3Artist", "MP3Title", "MP3Album", "MP3Comment", "MP3Year"};
constexpr const char* kCaptions[] = {"Artist", "Title", "Album", "Comment", "Year", "Type"};
constexpr const char* kButtonNames[] = {"Artist", "Title", "Album", "Comment", "Year"};

// Makes a named line edit; the name lets findChild and style sheets reach it.
QLineEdit* edit(const QString& name, QWidget* parent, bool readOnly = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

QLabel* infoLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("???"), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// The cursor, prompter and notifier are held by reference and must outlive the form.
TMP3TagForm::TMP3TagForm(dbase::Cursor& library, std::function<QString()> recordFile,
                         Prompter& prompter, Notifier& notifier, QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo - MP3 Tag Editor"), QSize(720, 420), QColor(0x2F2F2F),
                   mainWindow),
      m_library(library), m_recordFile(std::move(recordFile)), m_prompter(prompter),
      m_notifier(notifier)
{
    setObjectName(QStringLiteral("MP3TagForm"));
    WindowDrag::enable(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    buildRecordColumn(grid);
    buildPanel(grid);
    buildButtons(grid);
}

void TMP3TagForm::buildRecordColumn(QGridLayout* grid)
{
    grid->addWidget(new QLabel(QStringLiteral("<b>Kelvo Database</b>"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("<b>MP3-Tag</b>"), this), 0, 4);
    // Rows 1–6. The type row leaves the loop after its record edit is bound, so m_tagEdits ends
    // with five entries and index 5 has no tag edit or genre pairing.
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(kCaptions[i]), this), i + 1, 0);
        m_recordEdits << edit(QString::fromLatin1(kRecordNames[i]), this);
        m_recordEdits.last()->setMaxLength(kRecordWidths[i]);
        grid->addWidget(m_recordEdits.last(), i + 1, 1);
        // Bound to the record as the main window's edits are: what is typed
        // goes into the current record, which the next save or move stores.
        connect(m_recordEdits.last(), &QLineEdit::textEdited, this,
                [this, i](const QString& text) { toRecord(kRecordFields[i], text); });
        if (i == 5)
            break;
        m_tagEdits << edit(QString::fromLatin1(kTagNames[i]), this);
        grid->addWidget(m_tagEdits.last(), i + 1, 4);
        // textChanged also fires on setText, hence the m_filling guard. The "<" buttons and "MP3
        // Tag < Kelvo" still mark the tag as changed, because they run while m_filling is false.
        connect(m_tagEdits.last(), &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                setSaveColour(true);
        });
    }
    m_genre = new QComboBox(this);
    m_genre->setObjectName(QStringLiteral("ComboGenre"));
    connect(m_genre, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            setSaveColour(true);
    });
    grid->addWidget(new QLabel(QStringLiteral("Genre"), this), 6, 3);
    grid->addWidget(m_genre, 6, 4);
    m_name = edit(QStringLiteral("DBEditName"), this, true);
    m_currentFile = edit(QStringLiteral("CurrentFile"), this, true);
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 7, 0);
    grid->addWidget(m_name, 7, 1);
    grid->addWidget(new QLabel(QStringLiteral("File"), this), 8, 0);
    // The file path spans columns 1–4, under both the record and the tag columns.
    grid->addWidget(m_currentFile, 8, 1, 1, 4);
}

void TMP3TagForm::buildPanel(QGridLayout* grid)
{
    m_status = infoLabel("LabelStatus", this);
    m_version = infoLabel("LabelVersion", this);
    m_bitrate = infoLabel("LabelBitrate", this);
    m_frame = infoLabel("LabelFrame", this);
    m_flags = infoLabel("LabelFlags", this);
    m_duration = infoLabel("LabelDuration", this);
    int row = 9;
    // Rows 9–14. The duration is shown third although it is created last.
    for (QLabel* label : {m_status, m_version, m_duration, m_bitrate, m_frame, m_flags})
        grid->addWidget(label, row++, 0, 1, 5);
}

void TMP3TagForm::buildButtons(QGridLayout* grid)
{
    // The ">" button sits in column 2 and the "<" button in column 3, between the record edit in
    // column 1 and the tag edit in column 4.
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(kButtonNames[i]);
        // "<" takes the record's field into the tag edit, ">" the tag edit into the record.
        auto* to =
            new DemoButton(QStringLiteral("VrDemoButtonTo") + name, QStringLiteral("<"), this);
        auto* from =
            new DemoButton(QStringLiteral("VrDemoButtonFrom") + name, QStringLiteral(">"), this);
        connect(to, &DemoButton::clicked, this, [this, i] {
            m_tagEdits[i]->setText(m_library.fieldText(QString::fromLatin1(kRecordFields[i])));
        });
        connect(from, &DemoButton::clicked, this,
                [this, i] { fromTag(kRecordFields[i], m_tagEdits[i]); });
        grid->addWidget(from, i + 1, 2);
        grid->addWidget(to, i + 1, 3);
    }
    const auto button = [this](const char* name, const char* text) {
        return new DemoButton(QString::fromLatin1(name), QString::fromLatin1(text), this);
    };
    m_save = button("VrDemoButtonWriteTag", "Save MP3 Tag");
    // Taken before any colour is appended, so each setSaveColour appends to the original sheet
    // instead of piling rules up.
    m_saveStyle = m_save->styleSheet();
    DemoButton* remove = button("VrDemoButtonRemove", "Remove MP3 Tag");
    DemoButton* toKelvo = button("VrDemoButtonToKelvo", "MP3 Tag > Kelvo");
    DemoButton* toMp3 = button("VrDemoButtonTOMP3", "MP3 Tag < Kelvo");
    DemoButton* prior = button("VrDemoButtonPrior", "Prior");
    DemoButton* next = button("VrDemoButtonNext", "Next");
    DemoButton* exit = button("VrDemoButtonExit", "Exit");
    connect(m_save, &DemoButton::clicked, this, [this] { SaveTag(); });
    connect(remove, &DemoButton::clicked, this, [this] {
        // Asks first, and then acts only when a file is named. run then refreshes the form from
        // the file, whose tag is now gone.
        if (m_prompter.confirm() && !currentFile().isEmpty())
            run([this] { m_editor.removeTag(); });
    });
    connect(toKelvo, &DemoButton::clicked, this, [this] {
        // One field at a time, each through fromTag, which writes and possibly posts the record.
        for (int i = 0; i < 5; ++i)
            fromTag(kRecordFields[i], m_tagEdits[i]);
    });
    connect(toMp3, &DemoButton::clicked, this, [this] {
        // Only the edits change; the file is written on the next SaveTag, and the textChanged
        // signals turn Save red.
        for (int i = 0; i < 5; ++i)
            m_tagEdits[i]->setText(m_library.fieldText(QString::fromLatin1(kRecordFields[i])));
    });
    connect(prior, &DemoButton::clicked, this, [this] { moveRecord(false); });
    connect(next, &DemoButton::clicked, this, [this] { moveRecord(true); });
    connect(exit, &DemoButton::clicked, this, [this] {
        // Exit always saves the tag first, even when nothing was changed.
        SaveTag();
        accept();
    });
    auto* row = new QHBoxLayout;
    for (DemoButton* b : {m_save, remove, toKelvo, toMp3, prior, next, exit})
        row->addWidget(b);
    grid->addLayout(row, 15, 0, 1, 5);
}

// While hidden, only the path is stored; showEvent analyses the file when the dialog is next
// shown.
void TMP3TagForm::setCurrentFile(const QString& path)
{
    m_currentFile->setText(path);
    if (isVisible()) {
        fillGenres();
        ChangeFile();
    }
}

QString TMP3TagForm::currentFile() const
{
    return m_currentFile->text();
}

void TMP3TagForm::showEvent(QShowEvent* event)
{
    StudioDialog::showEvent(event);
    // Each showing rebuilds the genre list and analyses the current file again, so reopening never
    // shows a stale tag.
    fillGenres();
    ChangeFile();
}

void TMP3TagForm::fillGenres()
{
    // Clearing and refilling the combo emits currentIndexChanged; m_filling keeps that from
    // marking Save.
    m_filling = true;
    m_genre->clear();
    for (const Genre& genre : sortedGenreList())
        m_genre->addItem(genre.name, genre.number);
    // No genre is chosen until ShowTagInfo selects the tag's genre by number.
    m_genre->setCurrentIndex(-1);
    m_filling = false;
}

bool TMP3TagForm::ChangeFile()
{
    bool analysed = false;
    // The form refreshes even when changeFile throws; the result then stays false.
    run([&] { analysed = m_editor.changeFile(currentFile()); });
    return analysed;
}

void TMP3TagForm::ShowTagInfo()
{
    // Every edit and the genre combo are set under m_filling, so the refresh ends with Save grey.
    m_filling = true;
    showRecord();
    const TagEditor::Texts texts = m_editor.tagTexts();
    const QStringList values = {texts.artist, texts.title, texts.album, texts.comment, texts.year};
    for (int i = 0; i < 5; ++i)
        m_tagEdits[i]->setText(values[i]);
    // findData gives -1 for a genre number not in the list, which leaves no genre chosen.
    m_genre->setCurrentIndex(m_genre->findData(texts.genre));
    const TagEditor::Panel panel = m_editor.panel();
    m_status->setText(panel.status);
    m_version->setText(panel.version);
    m_duration->setText(panel.duration);
    m_bitrate->setText(panel.bitrate);
    m_frame->setText(panel.frame);
    m_flags->setText(panel.flags);
    setSaveColour(false);
    m_filling = false;
}

void TMP3TagForm::showRecord()
{
    // A closed or empty cursor blanks every record edit and the name.
    const bool has = m_library.isOpen() && !m_library.isEmpty();
    for (int i = 0; i < 6; ++i)
        m_recordEdits[i]->setText(has ? m_library.fieldText(QString::fromLatin1(kRecordFields[i]))
                                      : QString());
    m_name->setText(has ? m_library.fieldText(QStringLiteral("MPNAME")) : QString());
}

void TMP3TagForm::setSaveColour(bool changed)
{
    // The button's style sheet decides its text colour; the palette would
    // not show.
    const QColor colour = changed ? QColor(0xFF0000) : QColor(0xC0C0C0);
    m_save->setStyleSheet(m_saveStyle +
                          QStringLiteral("QPushButton:enabled { color: %1; }").arg(colour.name()));
    // The dynamic property records the same state as the colour, where code or style sheets can
    // query it.
    m_save->setProperty("tagChanged", changed);
}

// This is not wrapped in run. A refresh here would reset the edits while the operator is typing,
// and no post happens here either.
void TMP3TagForm::toRecord(const char* field, const QString& text)
{
    try {
        if (m_library.isOpen() && !m_library.isEmpty())
            m_library.setFieldText(QString::fromLatin1(field), text);
    } catch (const Error& error) {
        m_notifier.error(error.text());
    }
}

// A genre of -1 stands for none chosen.
TagEditor::Texts TMP3TagForm::editedTexts() const
{
    return {
        m_tagEdits[0]->text(), m_tagEdits[1]->text(),
        m_tagEdits[2]->text(), m_tagEdits[3]->text(),
        m_tagEdits[4]->text(), m_genre->currentIndex() < 0 ? -1 : m_genre->currentData().toInt()};
}

void TMP3TagForm::SaveTag()
{
    // A tag is never saved without a genre: none chosen becomes Other. The blocker keeps this from
    // marking Save, and the refresh after the save shows the written tag anyway.
    if (m_genre->currentIndex() < 0) {
        const QSignalBlocker blocker(m_genre);
        m_genre->setCurrentIndex(m_genre->findData(kGenreOther));
    }
    run([this] { m_editor.saveTag(editedTexts()); });
}

// Nothing happens on an empty cursor. The record is posted only when it names a file in MPNAME.
void TMP3TagForm::fromTag(const char* field, QLineEdit* tagEdit)
{
    run([&] {
        if (m_library.isEmpty())
            return;
        m_library.setFieldText(QString::fromLatin1(field), tagEdit->text());
        if (!m_library.fieldText(QStringLiteral("MPNAME")).isEmpty())
            m_library.post();
    });
}

// After the move, the file comes from the recordFile callback, and the genre list is rebuilt
// before the new file is analysed. run refreshes the whole form, also when the move or the
// analysis throws.
void TMP3TagForm::moveRecord(bool forward)
{
    run([&] {
        if (forward)
            m_library.next();
        else
            m_library.prior();
        m_currentFile->setText(m_recordFile());
        fillGenres();
        m_editor.changeFile(currentFile());
    });
}

// Only Error is caught here. Any other exception leaves this method before the refresh.
void TMP3TagForm::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        m_notifier.error(error.text());
    }
    ShowTagInfo();
}

} // namespace kelvo::shelfmark
