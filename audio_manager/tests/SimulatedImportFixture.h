#pragma once

#include "audio_manager/engine/BatchImport.h"
#include "platform/core/Clock.h"
#include "platform/dbase/Cursor.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/media/SimulatedMediaPlayer.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo::test {

// The import on a real library table and the simulated player, whose
// files play only as the test's clock moves. The test writes the table at
// table(), then opens the library and the import on it.
class SimulatedImportFixture : public BatchImport::Listener
{
protected:
    SimulatedImportFixture()
        : m_root(suiteRoot()), m_clock(QDateTime(QDate(2031, 3, 9), QTime(10, 0))),
          m_session(dbase::AliasStore::inSuiteRoot(m_root.path()), m_clock),
          m_player(m_clock, m_catalogue, m_log)
    {
        m_root.mkpath(QStringLiteral("data"));
    }

    QString table() const { return m_root.filePath(QStringLiteral("data/LyoDat.dbf")); }
    QString audio(const QString& name = {}) const
    {
        return m_root.filePath(QStringLiteral("audio") +
                               (name.isEmpty() ? QString() : QLatin1Char('/') + name));
    }

    void openLibrary()
    {
        m_library = std::make_unique<dbase::Cursor>(m_session, QString(), table());
        m_library->setIndexName(QStringLiteral("ARTIST"));
        m_library->open();
    }

    void openImport()
    {
        m_import = std::make_unique<BatchImport>(*m_library, m_player, m_clock, m_dialogs, *this);
        m_import->setAudioFolders({audio()});
    }

    // A file of the audio folder the simulated player knows as media.
    QString audioFile(const QString& name, SimulatedMedia media)
    {
        const QString path = audio(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, QByteArray("RIFF"));
        m_catalogue.add(path, std::move(media));
        return path;
    }

    // Ticks with the clock moved tickMs before each, until the import has
    // finished (bounded).
    void runImport(const QStringList& paths, std::int64_t tickMs = 10)
    {
        m_import->start(paths);
        for (int i = 0; i < 10000 && (m_import->running() || !m_finished); ++i) {
            m_clock.advance(tickMs);
            m_import->tick();
        }
        ASSERT_TRUE(m_finished);
    }

    void pathFailure(const QString& path) override { ADD_FAILURE() << path.toStdString(); }
    void rowsChanged() override {}
    void importFinished(int) override { m_finished = true; }

    QDir m_root;
    ManualClock m_clock;
    dbase::Session m_session;
    SimulatedMediaCatalogue m_catalogue;
    SimulatedMediaLog m_log;
    SimulatedMediaPlayer m_player;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<dbase::Cursor> m_library;
    std::unique_ptr<BatchImport> m_import;
    bool m_finished = false;
};

} // namespace kelvo::test
