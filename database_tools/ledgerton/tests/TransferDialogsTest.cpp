/*
 * Tests the two transfer dialogs against a settings file in a temporary directory. The destination
 * dialog builds its file name from the source table's base name, the stored or chosen folder and
 * the chosen export type, and stores its position when it closes. The source dialog enables its
 * mapping panel only once a source file is named. It builds the field mapping through the supplied
 * callback while a wait cursor is shown, and it takes a dropped file's local path as the source.
 */
#include "database_tools/ledgerton/ui/TransferDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace kelvo {

using ledgerton::TDestTableDlg;
using ledgerton::TSrcTableDlg;
namespace {

// Each test gets its own INI file in a fresh temporary directory, so a stored folder, type or
// position never carries over from one test to another.
struct Settings
{
    QTemporaryDir dir;
    // Members are initialised in declaration order, so the directory exists before the settings
    // path is built from it.
    QSettings settings{dir.filePath(QStringLiteral("ledgerton.ini")), QSettings::IniFormat};
};

TEST(TransferDialogsTest, DestinationNameFollowsTheChosenType)
{
    Settings s;
    // The stored folder and type seed the dialog: with Paradox stored, "LyoDat.dbf" becomes
    // LyoDat.DB in that folder.
    s.settings.setValue(QStringLiteral("DestTableDlg/Folder"), s.dir.path());
    s.settings.setValue(QStringLiteral("DestTableDlg/Type"), int(ExportType::Paradox));
    TDestTableDlg dialog(QStringLiteral("LyoDat.dbf"), s.settings, nullptr);
    EXPECT_EQ(dialog.fileName(), s.dir.filePath(QStringLiteral("LyoDat.DB")));
    // Each type's radio button is named "Type" plus the enum's integer value, and clicking one
    // swaps the extension of the current name, here to .TXT.
    dialog.findChild<QRadioButton*>(QStringLiteral("Type%1").arg(int(ExportType::Ascii)))->click();
    EXPECT_EQ(dialog.type(), ExportType::Ascii);
    EXPECT_EQ(dialog.fileName(), s.dir.filePath(QStringLiteral("LyoDat.TXT")));
    EXPECT_EQ(dialog.firstCount(), std::nullopt);
    dialog.setFirstCount(10);
    EXPECT_EQ(dialog.firstCount(), 10);

    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"));
    // The OK button follows whether a file name is present.
    dialog.setFileName(QString());
    EXPECT_FALSE(ok->isEnabled());
    dialog.setFileName(QStringLiteral("/x/y.dbf"));
    EXPECT_TRUE(ok->isEnabled());
}

TEST(TransferDialogsTest, ParadoxComesFirstAndIsChosenUntilTheOperatorPicksAnother)
{
    Settings s;
    s.settings.setValue(QStringLiteral("DestTableDlg/Folder"), s.dir.path());
    // No Type key is stored here, so the checked Paradox button shows the dialog's default.
    TDestTableDlg dialog(QStringLiteral("LyoDat.dbf"), s.settings, nullptr);
    QGroupBox* box = nullptr;
    // The group is found by its visible title, spaces and mnemonic ampersand included.
    for (auto* b : dialog.findChildren<QGroupBox*>())
        if (b->title() == QStringLiteral(" &Table Type "))
            box = b;
    ASSERT_NE(box, nullptr);
    const auto types = box->findChildren<QRadioButton*>();
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types.front()->text(), QStringLiteral("  &Paradox  "));
    EXPECT_TRUE(types.front()->isChecked());
    EXPECT_EQ(dialog.type(), ExportType::Paradox);
    EXPECT_EQ(dialog.fileName(), s.dir.filePath(QStringLiteral("LyoDat.DB")));
}

TEST(TransferDialogsTest, DestinationDialogOpensWhereItWasLeft)
{
    Settings s;
    // The position is checked after both a rejected and an accepted close. The x coordinate
    // differs by the result value, 140 then 141, so the second pass cannot match the position
    // stored by the first.
    for (const int result : {QDialog::Rejected, QDialog::Accepted}) {
        const QPoint where(140 + result, 90);
        {
            TDestTableDlg dialog(QStringLiteral("LyoDat.dbf"), s.settings, nullptr);
            dialog.setFileName(s.dir.filePath(QStringLiteral("out.DB")));
            dialog.move(where);
            dialog.done(result);
        }
        TDestTableDlg again(QStringLiteral("LyoDat.dbf"), s.settings, nullptr);
        EXPECT_EQ(again.pos(), where);
    }
}

TEST(TransferDialogsTest, TheMappingIsBuiltUnderTheHourglass)
{
    Settings s;
    std::optional<Qt::CursorShape> shown;
    // The callback records the override cursor at the moment the dialog asks for the source
    // fields.
    TSrcTableDlg dialog(
        QStringLiteral("LyoDat.dbf"), {QStringLiteral("ARTIST")},
        [&](const QString&) {
            const QCursor* cursor = QApplication::overrideCursor();
            shown = cursor ? cursor->shape() : Qt::ArrowCursor;
            return QStringList{QStringLiteral("ARTIST")};
        },
        s.settings, nullptr);
    dialog.setFileName(QStringLiteral("/x/source.dbf"));
    dialog.toggleMappings();
    EXPECT_EQ(shown, Qt::WaitCursor);
    // After the mapping is built the override cursor is removed again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A file manager's drag carries the address as text too: the edit takes the
// file's path, not the text.
TEST(TransferDialogsTest, AFileDroppedOnTheSourceEditBecomesTheSource)
{
    Settings s;
    TSrcTableDlg dialog(
        QStringLiteral("LyoDat.dbf"), {}, [](const QString&) { return QStringList(); }, s.settings,
        nullptr);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("SrcFile"));
    dialog.setFileName(QStringLiteral("/old/source.dbf"));
    // As in a file manager's drag, the data carries both the URL and the URL as text.
    QMimeData data;
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/data/other.DB"));
    data.setUrls({file});
    data.setText(file.toString());
    // The edit accepts the enter event, which a widget must do before Qt delivers the drop in a
    // real drag.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    EXPECT_EQ(dialog.fileName(), QStringLiteral("/data/other.DB"));
}

TEST(TransferDialogsTest, MappingIsHandedOnOnlyOnceThePanelWasOpened)
{
    Settings s;
    // The destination has ARTIST and TITLE, and the callback returns the source's fields. Mapping
    // entries read DEST=SOURCE: TITLE matches exactly, artist matches ARTIST regardless of case,
    // and EXTRA has no match, so it is left out.
    TSrcTableDlg dialog(
        QStringLiteral("LyoDat.dbf"), {QStringLiteral("ARTIST"), QStringLiteral("TITLE")},
        [](const QString&) {
            return QStringList{QStringLiteral("TITLE"), QStringLiteral("EXTRA"),
                               QStringLiteral("artist")};
        },
        s.settings, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import to LyoDat.dbf"));
    auto* mappings = dialog.findChild<QPushButton*>(QStringLiteral("MappingsBtn"));
    EXPECT_FALSE(mappings->isEnabled());
    dialog.setFileName(QStringLiteral("/x/source.dbf"));
    EXPECT_TRUE(mappings->isEnabled());
    // Until the panel is opened, no mapping is handed on.
    EXPECT_TRUE(dialog.mapping().isEmpty());

    dialog.toggleMappings();
    EXPECT_EQ(mappings->text(), QStringLiteral("<< &Mappings"));
    EXPECT_EQ(dialog.mapping(),
              (QStringList{QStringLiteral("TITLE=TITLE"), QStringLiteral("ARTIST=artist")}));
    // The operator picks a destination for the field that had none.
    auto* extra = qobject_cast<QComboBox*>(dialog.mappingGrid()->cellWidget(1, 1));
    ASSERT_NE(extra, nullptr);
    extra->setCurrentText(QStringLiteral("TITLE"));
    EXPECT_EQ(dialog.mapping(),
              (QStringList{QStringLiteral("TITLE=TITLE"), QStringLiteral("TITLE=EXTRA"),
                           QStringLiteral("ARTIST=artist")}));
    // Closing the panel turns the button text back.
    dialog.toggleMappings();
    EXPECT_EQ(mappings->text(), QStringLiteral("&Mappings >>"));
}

} // namespace
} // namespace kelvo
