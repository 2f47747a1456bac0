/*
 * A modal dialog where the operator describes the fixed-column layout of an import file, keeps
 * that layout in "*.pst" files and checks it against the file's first two records. Every button
 * and edit is made once by build(). Choosing a file parses the five number edits into a layout,
 * opens the file with it and fills the four preview edits. The import button needs every edit to
 * hold text, parses the layout a final time into m_structure and accepts the dialog. After exec()
 * returns Accepted, the caller reads structure() and file().
 */
#include "playlist_editor/ui/TImportForm.h"

#include "platform/core/Error.h"
#include "platform/ui/DemoButton.h"
#include "playlist_editor/ui/DialogParts.h"
#include "studio_common/Notifier.h"

#include <QFileDialog>
#include <QLineEdit>

namespace kelvo::runorder {

// playlistFolder is called each time a file dialog opens, so every dialog starts in whatever
// folder it returns at that moment.
TImportForm::TImportForm(Notifier& notifier, std::function<QString()> playlistFolder,
                         QWidget* mainWindow)
    : StudioDialog(QStringLiteral("Kelvo - Import Playlist"), {520, 330}, QColor(0x303030),
                   mainWindow),
      m_notifier(notifier), m_playlistFolder(std::move(playlistFolder))
{
    setObjectName(QStringLiteral("ImportForm"));
    // m_name, m_file and the edit arrays stay null until build() has run, so every accessor
    // depends on this call.
    build();
}

void TImportForm::build()
{
    placeLabel(this, QStringLiteral("Structure Name"), {12, 10, 150, 16});
    m_name = placeEdit(this, "EditStructure", {170, 8, 200, 22});
    placeLabel(this, QStringLiteral("Playlist"), {12, 38, 150, 16});
    m_file = placeEdit(this, "EditPlaylist", {170, 36, 338, 22}, true);
    const char* names[] = {"EditRecLength", "EditStartArtist", "EditEndArtist", "EditStartTitle",
                           "EditEndTitle"};
    const char* captions[] = {"Record Length", "Start Position Artist", "End Position Artist",
                              "Start Position Title", "End Position Title"};
    // Each row is 26 px below the last, from y 66 down to 170 for the fifth. The order of names
    // and captions must match the ImportStructureTexts order that texts() and setTexts() use:
    // record length, artist start, artist end, title start, title end.
    for (std::size_t i = 0; i < m_numbers.size(); ++i) {
        const int y = 66 + int(i) * 26;
        placeLabel(this, QString::fromLatin1(captions[i]), {12, y + 2, 150, 16});
        QLineEdit* edit = placeEdit(this, names[i], {170, y, 60, 22});
        // A fresh form shows "1" in every number edit, so the layout parses and the completeness
        // check passes without typing.
        edit->setText(QStringLiteral("1"));
        // checkNumber only reports. It leaves the text as typed, and the value is checked again
        // when parsed.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { checkNumber(edit); });
        m_numbers[i] = edit;
    }
    const char* previewNames[] = {"EditArtist1", "EditTitle1", "EditArtist2", "EditTitle2"};
    const char* previewCaptions[] = {"Test Artist 1", "Test Title 1", "Test Artist 2",
                                     "Test Title 2"};
    // The rows run from y 200 to 278, ordered artist, title, artist, title, matching the 2k and 2k
    // + 1 indexes that chooseFile writes to.
    for (std::size_t i = 0; i < m_previews.size(); ++i) {
        const int y = 200 + int(i) * 26;
        placeLabel(this, QString::fromLatin1(previewCaptions[i]), {12, y + 2, 150, 16});
        m_previews[i] = placeEdit(this, previewNames[i], {170, y, 338, 22}, true);
    }
    // Places a button and connects its click. Each action is a lambda calling one member, or
    // reject() for Cancel.
    const auto button = [&](const char* name, const char* caption, QRect place, auto action) {
        connect(placeButton(this, name, QString::fromLatin1(caption), place), &QPushButton::clicked,
                this, action);
    };
    button("VrDemoLoadPlaylist", "Load Playlist", {380, 64, 128, 26},
           [this] { VrDemoLoadPlaylistClick(); });
    button("VrDemoButtonSaveS", "Save Structure", {380, 94, 128, 26},
           [this] { VrDemoButtonSaveSClick(); });
    button("VrDemoButtonLoadS", "Load Stucture", {380, 124, 128, 26},
           [this] { VrDemoButtonLoadSClick(); });
    button("VrDemoButtonInsert", "Import Playlist", {380, 154, 128, 26},
           [this] { VrDemoButtonInsertClick(); });
    button("VrDemoButtonCancel", "Cancel", {380, 296, 128, 26}, [this] { reject(); });
}

QString TImportForm::file() const
{
    return m_file->text();
}

ImportStructureTexts TImportForm::texts() const
{
    // Field order matches the ImportStructureTexts initialiser and setTexts: name, then the five
    // number edits in build() order.
    return {m_name->text(),       m_numbers[0]->text(), m_numbers[1]->text(),
            m_numbers[2]->text(), m_numbers[3]->text(), m_numbers[4]->text()};
}

void TImportForm::setTexts(const ImportStructureTexts& t)
{
    m_name->setText(t.name);
    const QString values[] = {t.recordLength, t.artistStart, t.artistEnd, t.titleStart, t.titleEnd};
    for (std::size_t i = 0; i < m_numbers.size(); ++i)
        m_numbers[i]->setText(values[i]);
}

void TImportForm::checkNumber(QLineEdit* edit)
{
    bool ok = false;
    // Trimming lets " 12 " pass, while "" or "12a" fails. The error quotes the untrimmed text, and
    // the parsed value is thrown away.
    edit->text().trimmed().toInt(&ok);
    if (!ok)
        m_notifier.error(QStringLiteral("'%1' is not a valid integer value").arg(edit->text()));
}

void TImportForm::chooseFile(const QString& path)
{
    m_file->setText(path);
    // The previews are cleared first. A layout that fails to parse, or a file with fewer than two
    // records, therefore leaves some of them empty, and the import button then refuses.
    for (QLineEdit* preview : m_previews)
        preview->clear();
    try {
        // texts().parse() and opening ImportFile can both throw Error. Either one jumps to the
        // catch, where it is shown rather than closing the dialog.
        const ImportFile file(path, texts().parse());
        // k = 0 fills edits 0 and 1 from the first record, and k = 1 fills edits 2 and 3 from the
        // second, whenever preview(k) returns one.
        for (int k = 0; k < 2; ++k) {
            if (const auto record = file.preview(k)) {
                m_previews[std::size_t(2 * k)]->setText(record->artist);
                m_previews[std::size_t(2 * k + 1)]->setText(record->title);
            }
        }
    } catch (const Error& e) {
        m_notifier.error(e.text());
    }
}

void TImportForm::VrDemoLoadPlaylistClick()
{
    QFileDialog dialog(this, QStringLiteral("Import Playlist"), m_playlistFolder(),
                       QStringLiteral("*.*"));
    dialog.setObjectName(QStringLiteral("OpenDialogPlaylist"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QStringLiteral("*.*"));
    // Accepted is tested together with a non-empty selection, so a cancelled dialog leaves the
    // file and the previews unchanged.
    if (dialog.exec() == Accepted && !dialog.selectedFiles().isEmpty())
        chooseFile(dialog.selectedFiles().first());
}

void TImportForm::VrDemoButtonSaveSClick()
{
    QFileDialog dialog(this, QStringLiteral("Save Kelvo Structure"), m_playlistFolder(),
                       QStringLiteral("*.pst"));
    dialog.setObjectName(QStringLiteral("SaveDialogStructure"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pst"));
    // The suggested file is the structure name plus ".pst". The default suffix adds ".pst" when
    // the operator types a bare name.
    dialog.selectFile(m_name->text() + QStringLiteral(".pst"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        writeImportStructure(dialog.selectedFiles().first(), texts());
    } catch (const Error& e) {
        m_notifier.error(e.text());
    }
}

void TImportForm::VrDemoButtonLoadSClick()
{
    QFileDialog dialog(this, QStringLiteral("Load Kelvo Structure"), m_playlistFolder(),
                       QStringLiteral("*.pst"));
    dialog.setObjectName(QStringLiteral("OpenDialogStructure"));
    dialog.setDefaultSuffix(QStringLiteral("pst"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QStringLiteral("*.pst"));
    if (dialog.exec() != Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        // A read that throws leaves all six edits as they were, because setTexts runs only on
        // success.
        setTexts(readImportStructure(dialog.selectedFiles().first()));
    } catch (const Error& e) {
        m_notifier.error(e.text());
    }
}

void TImportForm::VrDemoButtonInsertClick()
{
    // The structure name, the file path, all five numbers and all four previews must be non-empty.
    // Empty previews mean that no file was chosen or that its records did not fit the layout.
    bool complete = !m_name->text().isEmpty() && !m_file->text().isEmpty();
    for (const QLineEdit* edit : m_numbers)
        complete = complete && !edit->text().isEmpty();
    for (const QLineEdit* edit : m_previews)
        complete = complete && !edit->text().isEmpty();
    if (!complete) {
        // An incomplete form closes as if cancelled, with no message.
        reject();
        return;
    }
    try {
        // Parsing is repeated here, so m_structure matches the edits at the moment of import even
        // if they changed after the file was chosen.
        m_structure = texts().parse();
    } catch (const Error& e) {
        // A layout that does not fit: the operator corrects it here.
        m_notifier.error(e.text());
        return;
    }
    accept();
}

} // namespace kelvo::runorder
