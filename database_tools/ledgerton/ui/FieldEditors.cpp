/*
 * Dialogs that edit one field of the current record through a cursor: a memo editor with a plain
 * and a rich view, a hex viewer for binary fields and a picture editor. Each builds its widgets,
 * calls its own load() to read the field, and loads again whenever the navigator moves the cursor;
 * errors from the table layer become a message box through report. The memo editor keeps the
 * stored text and what each view first showed, so an untouched memo is written back exactly as
 * stored, and its edits reach the field only on OK. The blob and picture dialogs write straight
 * into the field, and pictures are re-encoded as BMP.
 */
#include "database_tools/ledgerton/ui/FieldEditors.h"

#include "database_tools/ledgerton/engine/HexLayout.h"
#include "database_tools/ledgerton/ui/DBNavigator.h"
#include "database_tools/ledgerton/ui/THexDump.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kelvo::ledgerton {
namespace {

// Each entry is "label(patterns)"; the same list serves loading and saving, and in saveFile the
// chosen name's suffix decides between RTF and plain text.
const QString kTextFilter = QStringLiteral(
    "Text files (*.TXT)(*.TXT *.txt);;RichText files (*.RTF)(*.RTF *.rtf);;All files (*.*)(*)");

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// One block per paragraph, each run inserted with its own bold, italic and underline. The first
// paragraph goes into the block the cleared edit already has, so insertBlock runs only from the
// second on: two paragraphs give one insertBlock.
void showDocument(QTextEdit* edit, const RichDocument& document)
{
    edit->clear();
    QTextCursor cursor(edit->document());
    for (std::size_t p = 0; p < document.size(); ++p) {
        if (p > 0)
            cursor.insertBlock();
        for (const TextRun& run : document[p]) {
            QTextCharFormat format;
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            cursor.insertText(run.text, format);
        }
    }
}

// The reverse of showDocument: every block gives a paragraph, even an empty one, and bold means
// any weight at or above Bold. Example: fragments "ab" bold, "cd" bold, "e" plain give the runs
// "abcd" bold and "e" plain.
RichDocument documentOf(const QTextEdit* edit)
{
    RichDocument document;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        RichParagraph paragraph;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const TextRun run{fragment.text(), format.fontWeight() >= QFont::Bold,
                              format.fontItalic(), format.fontUnderline()};
            // Fragments that differ only in formats TextRun does not hold merge into one run, so
            // such differences never count as a change in richChanged.
            if (!paragraph.empty() && paragraph.back().bold == run.bold &&
                paragraph.back().italic == run.italic &&
                paragraph.back().underline == run.underline)
                paragraph.back().text += run.text;
            else if (!run.text.isEmpty())
                paragraph.push_back(run);
        }
        document.push_back(paragraph);
    }
    return document;
}

// The type code of the named field, taken from the cursor's field definitions at the position
// requireField returns.
char fieldType(const dbase::Cursor& cursor, const QString& field)
{
    return cursor.fieldDefs()[std::size_t(cursor.table()->requireField(field))].type;
}

} // namespace

// The navigator has only move buttons; each move calls the subclass's load, so edits not yet taken
// are replaced by the new record's field.
FieldEditor::FieldEditor(dbase::Cursor& cursor, const QString& field, QWidget* parent)
    : QDialog(parent), m_cursor(cursor), m_field(field),
      m_navigator(new DBNavigator(DBNavigator::Buttons::MovesOnly, this))
{
    setWindowTitle(QStringLiteral("Field: %1").arg(field));
    m_navigator->bind(&cursor);
    connect(m_navigator, &DBNavigator::moved, this, [this] { load(); });
    connect(m_navigator, &DBNavigator::failed, this, &FieldEditor::report);
}

void FieldEditor::report(const QString& text)
{
    QMessageBox::critical(this, windowTitle(), text);
}

TStrEditDlg::TStrEditDlg(dbase::Cursor& cursor, const QString& field, QWidget* parent,
                         QSettings* settings)
    : FieldEditor(cursor, field, parent), m_settings(settings), m_memo(new QPlainTextEdit),
      m_rich(new QTextEdit), m_pages(new QStackedWidget(this)),
      m_textOnly(new QCheckBox(QStringLiteral("Text only"), this)), m_lines(new QLabel(this))
{
    setObjectName(QStringLiteral("StrEditDlg"));
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_rich->setObjectName(QStringLiteral("RichMemo"));
    m_rich->setAcceptRichText(true);
    m_pages->addWidget(m_memo);
    m_pages->addWidget(m_rich);
    m_textOnly->setObjectName(QStringLiteral("TextOnly"));
    // Without settings the dialog always opens text-only; with them the last choice is used,
    // defaulting to on.
    m_textOnly->setChecked(!m_settings ||
                           m_settings->value(QStringLiteral("StrEditDlg/TextOnly"), true).toBool());
    m_lines->setObjectName(QStringLiteral("LineCount"));
    auto* loadButton = button(QStringLiteral("LoadBtn"), QStringLiteral("&Load..."), this);
    auto* saveButton = button(QStringLiteral("SaveBtn"), QStringLiteral("&Save as..."), this);
    auto* ok = button(QStringLiteral("OkBtn"), QStringLiteral("OK"), this);
    auto* cancel = button(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_navigator);
    top->addWidget(m_textOnly);
    top->addStretch();
    top->addWidget(m_lines);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {loadButton, saveButton})
        bottom->addWidget(b);
    bottom->addStretch();
    for (QPushButton* b : {ok, cancel})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bottom);
    resize(520, 380);
    // The page is chosen directly rather than through setTextOnly, so opening neither writes the
    // setting nor carries text between views.
    m_pages->setCurrentWidget(m_textOnly->isChecked() ? static_cast<QWidget*>(m_memo) : m_rich);
    connect(m_memo, &QPlainTextEdit::textChanged, this,
            [this] { m_lines->setText(lineCountText()); });
    connect(m_rich, &QTextEdit::textChanged, this, [this] { m_lines->setText(lineCountText()); });
    connect(m_textOnly, &QCheckBox::toggled, this, &TStrEditDlg::setTextOnly);
    connect(loadButton, &QPushButton::clicked, this, &TStrEditDlg::loadFile);
    connect(saveButton, &QPushButton::clicked, this, &TStrEditDlg::saveFile);
    // OK writes the text first and then closes, even when takeText has reported an error.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeText();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called by class name: a virtual call in a constructor resolves to this class anyway. It must
    // follow the setup above, since lineCountText reads m_textOnly and the label.
    TStrEditDlg::load();
    m_pages->currentWidget()->setFocus();
}

QString TStrEditDlg::lineCountText() const
{
    // Counts the lines of whichever view is shown.
    return kelvo::lineCountText(m_textOnly->isChecked() ? m_memo->toPlainText()
                                                        : m_rich->toPlainText());
}

void TStrEditDlg::load()
{
    m_storedText = m_cursor.fieldText(m_field);
    m_memo->setPlainText(m_storedText);
    // m_loadedText is what the plain view holds after setPlainText, which may differ from the
    // stored text, for instance in line endings; storedText compares against it to see whether the
    // memo was changed.
    m_loadedText = m_memo->toPlainText();
    showRich(m_storedText);
    m_lines->setText(lineCountText());
}

void TStrEditDlg::showRich(const QString& stored)
{
    // m_rtf remembers whether the memo was RTF, so storedText keeps it RTF after edits.
    m_rtf = richtext::isRtf(stored);
    m_loadedDocument = m_rtf ? richtext::fromRtf(stored) : richtext::fromPlain(stored);
    showDocument(m_rich, m_loadedDocument);
}

bool TStrEditDlg::richChanged() const
{
    // Compares runs, not just text, so restyling alone counts as a change.
    return documentOf(m_rich) != m_loadedDocument;
}

QString TStrEditDlg::storedText(bool fromTextOnly) const
{
    // Unchanged text gives back m_storedText exactly; changed text has each "\n" turned into
    // "\r\n", so "a\nb" is stored as "a\r\nb".
    if (fromTextOnly) {
        const QString text = m_memo->toPlainText();
        // Memos keep Windows line endings.
        return text == m_loadedText
                   ? m_storedText
                   : QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    if (!richChanged())
        return m_storedText;
    // Example: a plain memo "abc" with "b" made bold has style and is stored as RTF; the same memo
    // merely retyped stays plain text with "\r\n" endings.
    const RichDocument document = documentOf(m_rich);
    // A rich-text memo stays one; plain text becomes one only once it has style.
    return m_rtf || richtext::hasStyle(document)
               ? richtext::toRtf(document)
               : richtext::plainText(document).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Passes !on because the view being left is the source: turning text-only on reads the rich view,
// and off reads the plain one.
void TStrEditDlg::setTextOnly(bool on)
{
    // The other view takes over what the memo holds now, edits included.
    const QString stored = storedText(!on);
    if (on) {
        m_memo->setPlainText(stored);
        // Carried text equal to the field resets m_loadedText so the memo counts as unchanged;
        // otherwise it is emptied, so the carried text counts as changed.
        m_loadedText = stored == m_storedText ? m_memo->toPlainText() : QString();
    } else {
        const bool changed = stored != m_storedText;
        showRich(stored);
        // Clearing m_loadedDocument makes richChanged report a change, so the carried edits are
        // stored on OK even if the rich view is then left alone.
        if (changed)
            m_loadedDocument.clear();
    }
    if (m_settings)
        m_settings->setValue(QStringLiteral("StrEditDlg/TextOnly"), on);
    m_pages->setCurrentWidget(on ? static_cast<QWidget*>(m_memo) : m_rich);
    m_lines->setText(lineCountText());
}

void TStrEditDlg::takeText()
{
    try {
        // An unchanged memo is left as stored.
        const QString text = storedText(m_textOnly->isChecked());
        // An unchanged memo makes no call on the cursor at all.
        if (text != m_storedText)
            m_cursor.setFieldText(m_field, text);
    } catch (const Error& e) {
        report(e.text());
    }
}

void TStrEditDlg::loadFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load text file"),
                                                      QString(), kTextFilter);
    if (path.isEmpty())
        return;
    try {
        // The file's bytes are decoded in the local 8-bit encoding. The text replaces only the
        // shown view and reaches the field on OK; in the rich view an RTF file is parsed and any
        // other shows as plain paragraphs.
        const QString text = QString::fromLocal8Bit(readWholeFile(path));
        if (m_textOnly->isChecked())
            m_memo->setPlainText(text);
        else
            showDocument(m_rich, richtext::isRtf(text) ? richtext::fromRtf(text)
                                                       : richtext::fromPlain(text));
    } catch (const Error& e) {
        report(e.text());
    }
}

void TStrEditDlg::saveFile()
{
    QFileDialog dialog(this, QStringLiteral("Save as"), QString(), kTextFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        const QString path = dialog.selectedFiles().front();
        // Text-only saves the plain text; the rich view saves RTF only when the chosen name ends
        // in rtf in any case, otherwise its plain text. Both are written in the local 8-bit
        // encoding.
        const QString text =
            m_textOnly->isChecked() ? m_memo->toPlainText()
            : QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0
                ? richtext::toRtf(documentOf(m_rich))
                : m_rich->toPlainText();
        writeFileAtomically(path, text.toLocal8Bit());
    } catch (const Error& e) {
        report(e.text());
    }
}

TBlobViewDlg::TBlobViewDlg(dbase::Cursor& cursor, const QString& field, QSettings& settings,
                           QWidget* parent)
    : FieldEditor(cursor, field, parent), m_settings(settings), m_hex(new THexDump(this)),
      m_size(new QLabel(this)),
      m_clear(button(QStringLiteral("ClearBtn"), QStringLiteral("&Clear"), this)),
      m_showAddress(new QCheckBox(QStringLiteral("Show Address"), this))
{
    // Only the type codes 'B' and 'G' are accepted; any other throws from the constructor, so the
    // caller gets no dialog.
    const char type = fieldType(cursor, field);
    if (type != 'B' && type != 'G')
        throw Error(QStringLiteral("Type mismatch for field '%1', expecting: Blob").arg(field));
    setObjectName(QStringLiteral("BlobViewDlg"));
    m_size->setObjectName(QStringLiteral("SizeLabel"));
    m_showAddress->setObjectName(QStringLiteral("ShowAddress"));
    m_showAddress->setChecked(
        m_settings.value(QStringLiteral("BlobViewDlg/ShowAddress"), true).toBool());
    m_hex->setRelativeAddress(true);
    m_hex->setShowAddress(m_showAddress->isChecked());
    auto* close = button(QStringLiteral("CloseBtn"), QStringLiteral("Close"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_navigator);
    top->addWidget(m_showAddress);
    top->addStretch();
    top->addWidget(m_size);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_clear);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_hex, 1);
    layout->addLayout(bottom);
    resize(640, 360);
    connect(m_showAddress, &QCheckBox::toggled, this, [this](bool on) {
        m_hex->setShowAddress(on);
        m_settings.setValue(QStringLiteral("BlobViewDlg/ShowAddress"), on);
    });
    // Only Yes empties the field; No leaves it untouched.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (QMessageBox::warning(
                this, windowTitle(),
                QStringLiteral("Field %1 will be emptied. All data will be lost. Continue?")
                    .arg(m_field),
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            clearField();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    TBlobViewDlg::load();
}

QString TBlobViewDlg::sizeText() const
{
    // The label's current text, so it reflects the last load.
    return m_size->text();
}

void TBlobViewDlg::load()
{
    const QByteArray bytes = m_cursor.blobBytes(m_field);
    m_size->setText(
        QStringLiteral("Blob size: %1 byte(s)").arg(QLocale().toString(qlonglong(bytes.size()))));
    m_hex->setData(bytes);
    // Clear is offered only when the field holds bytes.
    m_clear->setEnabled(!bytes.isEmpty());
    m_hex->setFocus();
}

void TBlobViewDlg::clearField()
{
    // The state is read before the write: while browsing, the clear is posted at once, or
    // cancelled when it fails; during an edit or insert it waits for that edit's post. load runs
    // either way to show what the field holds now.
    const bool wasBrowsing = m_cursor.state() == dbase::Cursor::State::Browse;
    try {
        m_cursor.setBlobBytes(m_field, {});
        if (wasBrowsing)
            m_cursor.post();
    } catch (const Error& e) {
        if (wasBrowsing)
            m_cursor.cancel();
        report(e.text());
    }
    load();
}

TPictEditDlg::TPictEditDlg(dbase::Cursor& cursor, const QString& field, QWidget* parent)
    : FieldEditor(cursor, field, parent), m_image(new QLabel(this)),
      m_stretch(new QCheckBox(QStringLiteral(" S&tretch bitmap"), this))
{
    setObjectName(QStringLiteral("PictEditDlg"));
    m_image->setObjectName(QStringLiteral("Image"));
    m_image->setMinimumSize(320, 240);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* loadButton = button(QStringLiteral("LoadBtn"), QStringLiteral("&Load..."), this);
    auto* saveButton = button(QStringLiteral("SaveBtn"), QStringLiteral("&Save as..."), this);
    auto* ok = button(QStringLiteral("OkBtn"), QStringLiteral("OK"), this);
    auto* cancel = button(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_navigator);
    top->addWidget(m_stretch);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {loadButton, saveButton})
        bottom->addWidget(b);
    bottom->addStretch();
    for (QPushButton* b : {ok, cancel})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_image, 1);
    layout->addLayout(bottom);
    connect(m_stretch, &QCheckBox::toggled, this, [this] { showPicture(); });
    connect(loadButton, &QPushButton::clicked, this, &TPictEditDlg::choosePicture);
    connect(saveButton, &QPushButton::clicked, this, &TPictEditDlg::savePicture);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_image, &QWidget::customContextMenuRequested, this, &TPictEditDlg::showImageMenu);
    TPictEditDlg::load();
}

void TPictEditDlg::choosePicture()
{
    QStringList patterns;
    // One filter holding every format the image reader supports, such as "*.png *.jpg".
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Load picture"), QString(),
        QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (path.isEmpty())
        return;
    try {
        loadPicture(path);
    } catch (const Error& e) {
        report(e.text());
    }
}

void TPictEditDlg::showImageMenu(const QPoint& at)
{
    QMenu menu(this);
    // Cut puts the decoded picture on the clipboard and then empties the field through
    // clearPicture.
    menu.addAction(QStringLiteral("Cut"), this, [this] {
        QGuiApplication::clipboard()->setImage(QImage::fromData(m_bytes));
        clearPicture();
    });
    menu.addAction(QStringLiteral("Copy"), this,
                   [this] { QGuiApplication::clipboard()->setImage(QImage::fromData(m_bytes)); });
    // A clipboard without an image does nothing; a pasted image is stored as BMP, like a loaded
    // file.
    menu.addAction(QStringLiteral("Paste"), this, [this] {
        const QImage image = QGuiApplication::clipboard()->image();
        if (image.isNull())
            return;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        m_cursor.setBlobBytes(m_field, buffer.data());
        load();
    });
    menu.addAction(QStringLiteral("Clear"), this, [this] { clearPicture(); });
    menu.exec(m_image->mapToGlobal(at));
}

void TPictEditDlg::load()
{
    m_bytes = m_cursor.blobBytes(m_field);
    showPicture();
}

void TPictEditDlg::showPicture()
{
    const QImage image = QImage::fromData(m_bytes);
    // Empty bytes show a blank label; bytes that do not decode show "(not a picture)".
    if (image.isNull()) {
        m_image->setPixmap({});
        m_image->setText(m_bytes.isEmpty() ? QString() : QStringLiteral("(not a picture)"));
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    // Stretching scales to the label's size at this moment without keeping the aspect ratio; it is
    // redone when the box toggles or the field loads, not on resize.
    m_image->setPixmap(m_stretch->isChecked() ? pixmap.scaled(m_image->size()) : pixmap);
}

void TPictEditDlg::loadPicture(const QString& path)
{
    // A file that cannot be read as an image throws before the field is touched.
    const QImage image(path);
    if (image.isNull())
        throw Error(QStringLiteral("%1 is not a picture this program can read.").arg(path));
    // Stored as a bitmap, whatever the file's format.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    m_cursor.setBlobBytes(m_field, buffer.data());
    load();
}

void TPictEditDlg::clearPicture()
{
    try {
        m_cursor.setBlobBytes(m_field, {});
    } catch (const Error& e) {
        report(e.text());
    }
    // load runs even after a failure, so the dialog shows the field as it now stands.
    load();
}

void TPictEditDlg::savePicture()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save picture as"),
                                                      QString(), QStringLiteral("Bitmaps (*.bmp)"));
    if (path.isEmpty())
        return;
    try {
        // Writes the field's bytes unchanged, whatever suffix the chosen name has.
        writeFileAtomically(path, m_bytes);
    } catch (const Error& e) {
        report(e.text());
    }
}

} // namespace kelvo::ledgerton
