#pragma once

#include "database_tools/wirrel/engine/ConnectorEngine.h"
#include "platform/core/Clock.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Session.h"
#include "studio_common/AudioItem.h"
#include "testsupport/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <vector>

namespace kelvo::test {

// A suite root with the alias KELVODATA (and a second parameter of its own),
// a data folder holding the five tables, and an audio folder holding the
// files the library names unless told otherwise.
class ConnectorFixture
{
public:
    ConnectorFixture();

    QString dataFolder() const;
    QString audioFolder() const;
    const SuiteRoot& root() const { return m_root; }
    dbase::Session& session() { return m_session; }
    ScriptedDialogs& dialogs() { return m_dialogs; }
    ConnectorEngine& engine() { return m_engine; }

    void writeAlias(const QStringList& parameters) const;
    // The five tables, the library holding items (its production index too).
    void writeTables(const std::vector<AudioItem>& items) const;
    // An audio file for each item that has one.
    void writeAudioFiles(const std::vector<AudioItem>& items) const;
    void writePathsFile() const;
    // A complete item whose file is "<name>.mp3".
    static AudioItem item(const QString& artist, const QString& name);

private:
    QTemporaryDir m_dir;
    SuiteRoot m_root;
    ManualClock m_clock;
    dbase::Session m_session;
    ScriptedDialogs m_dialogs;
    ConnectorEngine m_engine;
};

} // namespace kelvo::test
