#include "audio_manager/engine/Id3v1Tag.h"
#include "audio_manager/engine/ManagerEngine.h"
#include "audio_manager/tests/ManagerFixtures.h"
#include "audio_manager/ui/TMP3TagForm.h"
#include "audio_manager/ui/TManagerForm.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/SimulatedMediaPlayer.h"
#include "studio_common/StudioStartup.h"
#include "studio_common/TMP3Data.h"
#include "testsupport/ModalClick.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "tools/demodata/DemoSuite.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The real windows on the demo suite, with a simulated player.
class ManagerWindowTest : public testing::Test
{
protected:
    ManagerWindowTest()
        : m_suite(test::suiteRoot(), m_clock), m_root(SuiteRoot::fromEnvironment()),
          m_session(dbase::AliasStore::inSuiteRoot(m_root.folder()), m_clock),
          m_data(StudioProgram::Shelfmark, m_session), m_player(m_clock, m_catalogue, m_log)
    {
        m_suite.build();
        m_startup = std::make_unique<StudioStartup>(StudioProgram::Shelfmark, m_root, m_session,
                                                    m_data, m_dialogs);
        // The data folder is checked first, so the library cursor exists from the start.
        m_engine = std::make_unique<ManagerEngine>(*m_data.MPDATA(), m_player, m_clock, m_dialogs,
                                                   m_dialogs);
        m_form = std::make_unique<TManagerForm>(TManagerForm::Parts{
            *m_engine, *m_startup, m_dialogs, m_dialogs, PositionsFile(m_root)});
        m_form->FormActivate();
    }

    template <typename T> T* child(QWidget* parent, const char* name)
    {
        auto* widget = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ManualClock m_clock;
    demo::DemoSuite m_suite;
    SuiteRoot m_root;
    dbase::Session m_session;
    TMP3Data m_data;
    SimulatedMediaCatalogue m_catalogue;
    SimulatedMediaLog m_log;
    SimulatedMediaPlayer m_player;
    test::ScriptedDialogs m_dialogs;
    std::unique_ptr<StudioStartup> m_startup;
    std::unique_ptr<ManagerEngine> m_engine;
    std::unique_ptr<TManagerForm> m_form;
};

TEST_F(ManagerWindowTest, ShowsTheLibraryAndStepsThroughIt)
{
    auto* grid = child<QTableView>(m_form.get(), "GridLibrary");
    const int rows = int(m_suite.libraryItems().size());
    EXPECT_EQ(grid->model()->rowCount(), rows);
    m_form->TimerTrackerTimer();
    EXPECT_EQ(child<QLCDNumber>(m_form.get(), "VrNumItem")->intValue(), rows);
    auto* artist = child<QLineEdit>(m_form.get(), "DBEditArtist");
    const QString first = artist->text();
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), first);
    child<QPushButton>(m_form.get(), "VrDemoButtonNext")->click();
    EXPECT_EQ(artist->text(), grid->model()->index(1, 0).data().toString());
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // Choosing a grid row makes it the record.
    grid->clicked(grid->model()->index(5, 0));
    EXPECT_EQ(artist->text(), grid->model()->index(5, 0).data().toString());
}

TEST_F(ManagerWindowTest, ImportShowsItsProgressAndThenTheImportedType)
{
    const QString wav = test::copyFixture(
        test::wavFixture(QStringLiteral("w.wav"), 4),
        QDir(m_suite.audioFolders().value(0)).filePath(QStringLiteral("new.wav")));
    m_form->setTypeChooser([](const QStringList&) { return QStringLiteral("Jingle"); });
    m_form->setFileChooser([wav](const QString&) { return QStringList{wav}; });
    child<QPushButton>(m_form.get(), "VrDemoButtonNew")->click();
    auto* progress = child<QProgressBar>(m_form.get(), "VrProgressBarFile");
    EXPECT_FALSE(progress->isHidden());
    EXPECT_FALSE(child<QPushButton>(m_form.get(), "VrDemoButtonExit")->isEnabled());
    for (int i = 0; i < 100 && (m_engine->import().running() || !progress->isHidden()); ++i) {
        m_clock.advance(10);
        m_form->TimerGetStatusTimer();
    }
    m_form->TimerGetStatusTimer();
    EXPECT_TRUE(progress->isHidden());
    auto* grid = child<QTableView>(m_form.get(), "GridLibrary");
    int jingles = 1;
    for (const AudioItem& item : m_suite.libraryItems())
        jingles += item.type == QLatin1String("Jingle");
    EXPECT_EQ(grid->model()->rowCount(), jingles);
    EXPECT_EQ(child<QLCDNumber>(m_form.get(), "VrNumItem")->intValue(), jingles);
    m_form->TimerTrackerTimer();
    EXPECT_TRUE(child<QPushButton>(m_form.get(), "VrDemoButtonExit")->isEnabled());
}

TEST_F(ManagerWindowTest, TagEditorExitOnAnUntaggedFileWritesTheDefaults)
{
    dbase::Cursor& library = *m_data.MPDATA();
    const QString mp3 = test::copyFixture(
        test::mp3Fixture(QStringLiteral("plain.mp3"), 2,
                         {QStringLiteral("-b"), QStringLiteral("128")}),
        QDir(m_suite.audioFolders().value(0)).filePath(QStringLiteral("untagged.mp3")));
    library.setFieldText(QStringLiteral("MPNAME"), QStringLiteral("untagged.mp3"));
    library.post();
    TMP3TagForm form(
        library, [this] { return m_engine->currentFile(); }, m_dialogs, m_dialogs, m_form.get());
    form.setCurrentFile(m_engine->currentFile());
    form.show();
    EXPECT_EQ(child<QLabel>(&form, "LabelStatus")->text(), QStringLiteral("ID3v1 tag not found"));
    EXPECT_EQ(child<QLabel>(&form, "LabelVersion")->text(), QStringLiteral("MPEG 1.0 layer III"));
    child<QPushButton>(&form, "VrDemoButtonExit")->click();
    Id3v1Tag tag;
    tag.readFromFile(mp3);
    EXPECT_EQ(tag.artist(), QStringLiteral("Not Set"));
    EXPECT_EQ(tag.year(), QStringLiteral("2002"));
    EXPECT_EQ(tag.genre(), 12);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace kelvo
