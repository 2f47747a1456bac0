/*
 * Tests the memo editor dialog TStrEditDlg on a dBASE memo field. Each test builds a two-row
 * table: one row holds RTF, the other holds plain text with CRLF line ends. The dialog's "Text
 * only" box switches a stacked widget between a plain editor showing the stored text as it is and
 * a rich editor showing the formatted text. The tests check which view is shown, the line count
 * label, how takeText() writes the memo back in its original form, and that the box's state
 * persists through QSettings.
 */
#include "database_tools/ledgerton/engine/RichText.h"
#include "database_tools/ledgerton/tests/LedgertonFixture.h"
#include "database_tools/ledgerton/ui/FieldEditors.h"
#include "platform/dbase/Cursor.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace kelvo {

using ledgerton::TStrEditDlg;
namespace {

// Stored RTF with a hex-escaped letter and a bold run; the raw string has no line break, while the
// rich view has one paragraph break.
const QString kRtf =
    QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 "
                   "\\b Noir\\b0\\par live}");

// One dBASE table with a character and a memo field, opened in a browser, plus a private INI file
// so the remembered editor choice does not leak between tests.
struct Memo
{
    Memo()
    {
        // Row 1 stores the RTF, row 2 stores plain text whose lines end in CRLF.
        fixture.makeTable("songs.dbf", {{"ARTIST", 'C', 20, 0}, {"NOTES", 'M', 10, 0}},
                          {{"rich", kRtf}, {"plain", "one\r\ntwo"}});
        browser = fixture.browse("songs.dbf");
    }
    // The editor works on the browser's first cursor, positioned on row 1 after opening.
    dbase::Cursor& data() { return browser->table1(); }

    // Declared before browser, so the browser is destroyed first while the fixture still exists.
    test::LedgertonFixture fixture;
    std::unique_ptr<TableBrowser> browser;
    QTemporaryDir dir;
    // Must follow dir, since members are built in declaration order and the path needs the
    // temporary directory.
    QSettings settings{dir.filePath("ledgerton.ini"), QSettings::IniFormat};
};

// True when the stacked widget's current page is the rich editor rather than the plain one.
bool showsRich(TStrEditDlg& editor)
{
    return editor.findChild<QStackedWidget*>()->currentWidget() == editor.richMemo();
}

TEST(MemoEditorTest, TextOnlyShowsTheStoredTextAndOffShowsTheRichTextItHolds)
{
    Memo m;
    {
        // With nothing saved in the settings, the editor starts in text-only mode.
        TStrEditDlg editor(m.data(), "NOTES", nullptr, &m.settings);
        EXPECT_TRUE(editor.textOnlyBox()->isChecked());
        EXPECT_EQ(editor.textOnlyBox()->text(), "Text only");
        EXPECT_FALSE(showsRich(editor));
        EXPECT_EQ(editor.memo()->toPlainText(), kRtf);
        // The raw RTF has no newline, so it counts as one line.
        EXPECT_EQ(editor.lineCountText(), "1 Line");

        editor.textOnlyBox()->click();
        EXPECT_TRUE(showsRich(editor));
        // The RTF is rendered: the escaped letter is decoded and the paragraph break becomes a
        // newline, making two lines.
        EXPECT_EQ(editor.richMemo()->toPlainText(), "Café Noir\nlive");
        EXPECT_EQ(editor.lineCountText(), "2 Lines");
        QTextCursor noir(editor.richMemo()->document());
        // charFormat() reports the character before the cursor; position 7 follows "Café No",
        // inside the bold "Noir".
        noir.setPosition(7);
        EXPECT_EQ(noir.charFormat().fontWeight(), QFont::Bold);
        // Looking changes nothing.
        editor.takeText();
        // takeText() without an edit leaves the cursor in Browse, so no record edit was begun.
        EXPECT_EQ(m.data().state(), dbase::Cursor::State::Browse);
    }
    // The choice is remembered for the next editor.
    TStrEditDlg again(m.data(), "NOTES", nullptr, &m.settings);
    EXPECT_FALSE(again.textOnlyBox()->isChecked());
    EXPECT_TRUE(showsRich(again));
}

TEST(MemoEditorTest, AnEditedRichMemoIsStoredAsRichTextAndAPlainOneStaysPlain)
{
    Memo m;
    // Turns text-only off beforehand, so the editor opens straight in the rich view.
    m.settings.setValue("StrEditDlg/TextOnly", false);
    {
        TStrEditDlg editor(m.data(), "NOTES", nullptr, &m.settings);
        QTextCursor end(editor.richMemo()->document());
        end.movePosition(QTextCursor::End);
        end.insertText(" tonight");
        editor.takeText();
    }
    m.data().post();
    const QString stored = m.data().fieldText("NOTES");
    EXPECT_TRUE(richtext::isRtf(stored)) << stored.toStdString();
    // The stored RTF parses back into two paragraphs, with the bold run kept and the typed text
    // appended to the last run.
    EXPECT_EQ(richtext::fromRtf(stored),
              (RichDocument{{{"Café "}, {"Noir", true}}, {{"live tonight"}}}));

    m.data().next();
    {
        TStrEditDlg editor(m.data(), "NOTES", nullptr, &m.settings);
        // A memo that is not RTF is shown in the rich view as plain text, with CRLF turned into
        // newlines.
        EXPECT_EQ(editor.richMemo()->toPlainText(), "one\ntwo");
        QTextCursor end(editor.richMemo()->document());
        end.movePosition(QTextCursor::End);
        end.insertText("!");
        editor.takeText();
    }
    m.data().post();
    // A plain memo edited in the rich view is stored as plain text with its CRLF line ends
    // restored, not converted to RTF.
    EXPECT_EQ(m.data().fieldText("NOTES"), "one\r\ntwo!");

    // Edits made in one view go on in the other.
    {
        TStrEditDlg editor(m.data(), "NOTES", nullptr, &m.settings);
        QTextCursor end(editor.richMemo()->document());
        end.movePosition(QTextCursor::End);
        end.insertText("?");
        editor.textOnlyBox()->click();
        // Switching to text-only carries over the unsaved "?" typed in the rich view.
        EXPECT_EQ(editor.memo()->toPlainText(), "one\ntwo!?");
        editor.takeText();
    }
    m.data().post();
    EXPECT_EQ(m.data().fieldText("NOTES"), "one\r\ntwo!?");
}

} // namespace
} // namespace kelvo
