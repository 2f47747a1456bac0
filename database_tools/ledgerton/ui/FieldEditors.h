#pragma once

#include "database_tools/ledgerton/engine/RichText.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QStackedWidget;
class QTextEdit;

namespace kelvo {

namespace dbase {
class Cursor;
} // namespace dbase

namespace ledgerton {

class DBNavigator;
class THexDump;

// What the field editors share: the caption "Field: <name>", the bound
// cursor and a navigator that moves it, after which the editor shows the
// new record's field.
class FieldEditor : public QDialog
{
    Q_OBJECT
public:
    FieldEditor(dbase::Cursor& cursor, const QString& field, QWidget* parent);

protected:
    // Shows the field of the current record.
    virtual void load() = 0;
    void report(const QString& text);

    dbase::Cursor& m_cursor;
    QString m_field;
    DBNavigator* m_navigator;
};

// The memo editor. "Text only" (on at first, remembered in settings when
// given) shows the memo as it is stored; off, a rich-text memo (RTF) shows
// as formatted text and is stored as RTF again when edited.
class TStrEditDlg final : public FieldEditor
{
    Q_OBJECT
public:
    TStrEditDlg(dbase::Cursor& cursor, const QString& field, QWidget* parent,
                QSettings* settings = nullptr);

    QPlainTextEdit* memo() const { return m_memo; }
    QTextEdit* richMemo() const { return m_rich; }
    QCheckBox* textOnlyBox() const { return m_textOnly; }
    QString lineCountText() const;
    // "OK": the memo's text into the field (posted when the record moves).
    void takeText();

private:
    void load() override;
    void loadFile();
    void saveFile();
    void setTextOnly(bool on);
    // The memo's text as it would be stored now, from the plain or the rich view.
    QString storedText(bool fromTextOnly) const;
    bool richChanged() const;
    void showRich(const QString& stored);

    QSettings* m_settings;
    QPlainTextEdit* m_memo;
    QTextEdit* m_rich;
    QStackedWidget* m_pages;
    QCheckBox* m_textOnly;
    QLabel* m_lines;
    QString m_loadedText;
    QString m_storedText;
    RichDocument m_loadedDocument;
    bool m_rtf = false;
};

// The binary viewer: the field's bytes as a hex dump.
class TBlobViewDlg final : public FieldEditor
{
    Q_OBJECT
public:
    // Throws kelvo::Error for a field that is not binary.
    TBlobViewDlg(dbase::Cursor& cursor, const QString& field, QSettings& settings, QWidget* parent);

    THexDump* hexDump() const { return m_hex; }
    QString sizeText() const;
    // "&Clear" after the operator said Yes.
    void clearField();

private:
    void load() override;

    QSettings& m_settings;
    THexDump* m_hex;
    QLabel* m_size;
    QPushButton* m_clear;
    QCheckBox* m_showAddress;
};

// The picture editor for graphic fields: the picture stored as a bitmap.
class TPictEditDlg final : public FieldEditor
{
    Q_OBJECT
public:
    TPictEditDlg(dbase::Cursor& cursor, const QString& field, QWidget* parent);

    // Loads a picture file into the field; throws kelvo::Error for one that is not a picture.
    void loadPicture(const QString& path);
    void clearPicture();

private:
    void load() override;
    void showPicture();
    void choosePicture();
    void showImageMenu(const QPoint& at);
    void savePicture();

    QLabel* m_image;
    QCheckBox* m_stretch;
    QByteArray m_bytes;
};

} // namespace ledgerton

} // namespace kelvo
