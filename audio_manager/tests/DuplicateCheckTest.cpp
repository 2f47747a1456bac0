#include "audio_manager/tests/SimulatedImportFixture.h"
#include "studio_common/LibraryTable.h"
#include "tools/demodata/TableFixtures.h"

#include <QFileInfo>

namespace kelvo {
namespace {

constexpr int kFillerRows = 2000;

// The import's duplicate check on a real library table with the simulated
// player: its answers against the case-insensitive MPNAME filter it stands
// for, after changes of every kind, and what it reads.
class DuplicateCheckTest : public testing::Test, public test::SimulatedImportFixture
{
protected:
    DuplicateCheckTest()
    {
        std::vector<AudioItem> items;
        for (const char* name :
             {"Music\\Song.wav", "Caf\u00e9\\\u00c9t\u00e9.wav", "gone.wav", "", "nul.wav"}) {
            AudioItem item;
            item.artist = QStringLiteral("Artist");
            item.type = QStringLiteral("Music");
            item.mpname = QString::fromUtf8(name);
            items.push_back(item);
        }
        for (int i = 0; i < kFillerRows; ++i) {
            AudioItem item;
            item.artist = QStringLiteral("Filler %1").arg(i % 97);
            item.mpname = QStringLiteral("Music\\track%1.mp3").arg(i);
            items.push_back(item);
        }
        demo::writeItemTable(table(), items, m_clock, libraryIndexTags());
        openLibrary();
        {
            dbase::Cursor edit(m_session, QString(), table());
            edit.open();
            edit.gotoBookmark({3});
            edit.deleteRecord();
            // Padded with zero bytes rather than blanks, as some tools write.
            edit.gotoBookmark({5});
            edit.setFieldBytes(QStringLiteral("MPNAME"), QByteArray("nul.wav\0\0\0\0", 11));
            edit.post();
        }
        openImport();
    }

    // What today's filter says: a row passes MPNAME='name' with case ignored.
    bool filterFinds(const QString& name)
    {
        dbase::Cursor cursor(m_session, QString(), table());
        cursor.open();
        cursor.setCaseInsensitive(true);
        cursor.setFilter(dbase::Filter::equals(QStringLiteral("MPNAME"), name));
        cursor.setFiltered(true);
        return cursor.recordCount() > 0;
    }

    // A file the simulated player measures at 30 s.
    QString audioFile(const QString& name)
    {
        return SimulatedImportFixture::audioFile(name, SimulatedMedia{30.0, {}, 0, 0, {}});
    }

    QStringList namesFrom(std::uint32_t recno)
    {
        QStringList names;
        dbase::Table& rows = *m_library->table();
        for (; recno <= rows.recordCount(); ++recno)
            names << rows.rowFieldText(recno, rows.requireField(QStringLiteral("MPNAME")));
        return names;
    }
};

TEST_F(DuplicateCheckTest, AnswersAsTheCaseInsensitiveFilter)
{
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {
        {"Music\\Song.wav", true},
        {"mUSIC\\sONG.WAV", true},
        // Windows-1252 letters fold too.
        {"CAF\u00c9\\\u00c9T\u00c9.WAV", true},
        {"caf\u00e9\\\u00e9t\u00e9.wav", true},
        {"cafe\\ete.wav", false},
        // Trailing blanks of the name are padding; leading ones are not.
        {"Music\\Song.wav   ", true},
        {" Music\\Song.wav", false},
        {"Music\\Song", false},
        {"Music\\Song.wav2", false},
        {"Music\\S*", false},
        {"NUL.WAV", true},
        {"gone.wav", false},
        {"", true},
        {"music\\TRACK1999.MP3", true},
        {"Music\\track2000.mp3", false},
        {"Music\\track19", false},
    };
    const QString tooLong = QString(81, QLatin1Char('x'));
    EXPECT_FALSE(m_import->itemExists(tooLong));
    EXPECT_FALSE(filterFinds(tooLong));
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(m_import->itemExists(name), c.found) << c.name;
        EXPECT_EQ(filterFinds(name), c.found) << c.name;
    }
    // As before: the filter is set but off, and the case-insensitive option stays.
    EXPECT_FALSE(m_library->filtered());
    EXPECT_TRUE(m_library->caseInsensitive());
    EXPECT_EQ(m_library->filter().text(), QStringLiteral("(MPNAME='Music\\track19')"));
}

TEST_F(DuplicateCheckTest, SeesWhatAnyCursorOrAnotherProgramChangedSinceItLooked)
{
    ASSERT_TRUE(m_import->itemExists(QStringLiteral("Music\\Song.wav")));
    dbase::Cursor other(m_session, QString(), table());
    other.open();
    const auto check = [&](const char* name, bool found) {
        EXPECT_EQ(m_import->itemExists(QString::fromUtf8(name)), found) << name;
        EXPECT_EQ(filterFinds(QString::fromUtf8(name)), found) << name;
    };

    other.gotoBookmark({1});
    other.setFieldText(QStringLiteral("MPNAME"), QStringLiteral("Music\\Renamed.wav"));
    other.post();
    check("music\\song.wav", false);
    check("MUSIC\\RENAMED.WAV", true);

    other.gotoBookmark({2});
    other.deleteRecord();
    check("Caf\u00e9\\\u00c9t\u00e9.wav", false);

    other.append();
    other.setFieldText(QStringLiteral("MPNAME"), QStringLiteral("Fresh.wav"));
    other.post();
    check("fresh.WAV", true);

    // Another program: its own table object, as another process has.
    dbase::Session elsewhere(dbase::AliasStore::inSuiteRoot(m_root.path()), m_clock);
    dbase::Cursor theirs(elsewhere, QString(), table());
    theirs.open();
    theirs.gotoBookmark({4});
    theirs.setFieldText(QStringLiteral("MPNAME"), QStringLiteral("Theirs.wav"));
    theirs.post();
    theirs.append();
    theirs.setFieldText(QStringLiteral("MPNAME"), QStringLiteral("Appended.wav"));
    theirs.post();
    m_library->refresh();
    check("THEIRS.wav", true);
    check("", false);
    check("appended.wav", true);
}

TEST_F(DuplicateCheckTest, BatchAddsEachNameOnceAndReadsTheLibraryOnce)
{
    const std::uint32_t before = m_library->table()->recordCount();
    QStringList files;
    for (int i = 0; i < 20; ++i)
        files << audioFile(QStringLiteral("new%1.wav").arg(i));
    // The same names again in other capitals: a row added by this batch counts.
    files << audioFile(QStringLiteral("NEW3.WAV")) << files.at(7)
          << audioFile(QStringLiteral("New19.Wav"));
    // Rows the library held before.
    files << audioFile(QStringLiteral("music/SONG.WAV")) << audioFile(QStringLiteral("Nul.wav"));
    // A name a deleted row held is free.
    files << audioFile(QStringLiteral("gone.wav"));

    const std::uint64_t readBefore = m_library->table()->rowsRead();
    runImport(files);
    const std::uint64_t read = m_library->table()->rowsRead() - readBefore;

    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("new%1.wav").arg(i);
    expected << QStringLiteral("gone.wav");
    EXPECT_EQ(namesFrom(before + 1), expected);
    // One pass over the library for the whole batch, and the one that
    // counts the imported type at its end; not one per file.
    EXPECT_LT(read, 3 * before) << read;
}

} // namespace
} // namespace kelvo
