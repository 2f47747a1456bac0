#include "studio_common/StudioStartup.h"

#include "platform/core/Error.h"
#include "platform/core/OwnedTempFile.h"
#include "platform/dbase/Session.h"
#include "studio_common/DataFolderCheck.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/TMP3Data.h"

namespace kelvo {
namespace {

// Quillon and Shelfmark look at the data folder before the paths file.
bool checksFolderFirst(StudioProgram program)
{
    return program == StudioProgram::Quillon || program == StudioProgram::Shelfmark;
}

// Shelfmark repeats the start-up on every activation; the others once.
bool startsOnEveryActivation(StudioProgram program)
{
    return program == StudioProgram::Shelfmark;
}

} // namespace

StudioStartup::StudioStartup(StudioProgram program, const SuiteRoot& root, dbase::Session& session,
                             TMP3Data& data, Notifier& notifier)
    : m_program(program), m_root(root), m_session(session), m_data(data), m_notifier(notifier)
{
}

StudioStartup::Outcome StudioStartup::activate()
{
    if (m_started && !startsOnEveryActivation(m_program))
        return Outcome::Skipped;
    try {
        const bool ok = checksFolderFirst(m_program) ? checkFolder() && readPaths()
                                                     : readPaths() && checkFolder();
        if (!ok) {
            m_data.close();
            return Outcome::EndProgram;
        }
        // Settings and tables of the folder are written through temporary
        // files: what a program killed in the middle left goes now.
        if (!m_started)
            removeOrphanedTempsIn(m_dataFolder);
        if (!m_data.isOpen()) {
            m_data.open(m_playLogPresent);
            // A table cut short opens with its whole rows; the operator
            // learns it here, once, and the program goes on.
            for (const QString& report : m_data.damageReports())
                m_notifier.notice(report);
        }
    } catch (const Error& error) {
        m_data.close();
        m_notifier.error(error.text());
        return Outcome::EndProgram;
    }
    m_started = true;
    return Outcome::Ready;
}

bool StudioStartup::readPaths()
{
    const std::optional<SuitePaths> paths = ReadPathsFile(m_root);
    if (!paths) {
        m_notifier.connectionError();
        return false;
    }
    m_paths = *paths;
    // The program still runs, but finds no audio file: the operator must
    // learn why, once, not only from each item that is skipped.
    if (m_paths.binary && !m_toldBinaryPaths) {
        m_toldBinaryPaths = true;
        m_notifier.notice(
            QStringLiteral("The suite paths file %1 cannot be read: it holds binary data, not "
                           "the playlist and audio folders. No audio file can be found until the "
                           "folders are saved again with the Kelvo Database Connector.")
                .arg(m_root.file(QString::fromLatin1(kSuitePathsFileName))));
    }
    return true;
}

bool StudioStartup::checkFolder()
{
    // The connector may have moved the data folder since the last look.
    m_session.aliases().reload();
    const DataFolderCheck check =
        CheckDataFolder(m_session.aliases().parameterLines(QString::fromLatin1(library::kAlias)));
    m_dataFolder = check.dataFolder;
    m_playLogPresent = check.playLogPresent;
    if (!check.passed()) {
        m_notifier.connectionError();
        return false;
    }
    return true;
}

} // namespace kelvo
