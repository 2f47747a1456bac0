#pragma once

#include "studio_common/SingleInstanceGuard.h"
#include "studio_common/SuitePathsFile.h"

#include <QString>

namespace kelvo {

class Notifier;
class SuiteRoot;
class TMP3Data;
namespace dbase {
class Session;
} // namespace dbase

// The start-up steps a studio main window runs when it is activated: read
// the suite paths file, find and check the data folder, open the tables.
// The order differs per program. The first failure shows one notice and
// ends the start-up: nothing further is read, opened or written, and the
// program must end. The first start-up that finds the data folder removes
// the temporary files killed writers left in it. A table that opens with fewer rows than its header
// counts is reported as a notice, and the start-up goes on.
class StudioStartup
{
public:
    enum class Outcome
    {
        Ready,   // tables open, paths read
        Skipped, // a later activation of a program that starts up once
        EndProgram,
    };

    StudioStartup(StudioProgram program, const SuiteRoot& root, dbase::Session& session,
                  TMP3Data& data, Notifier& notifier);

    // Called on every activation of the main window.
    Outcome activate();

    bool started() const { return m_started; }
    const SuitePaths& paths() const { return m_paths; }
    const QString& dataFolder() const { return m_dataFolder; }
    bool playLogPresent() const { return m_playLogPresent; }

private:
    bool readPaths();
    bool checkFolder();

    StudioProgram m_program;
    const SuiteRoot& m_root;
    dbase::Session& m_session;
    TMP3Data& m_data;
    Notifier& m_notifier;
    bool m_started = false;
    SuitePaths m_paths;
    QString m_dataFolder;
    bool m_playLogPresent = false;
    bool m_toldBinaryPaths = false;
};

} // namespace kelvo
