/*
 * Runs the studio's start-up at the main window's first activation. A current playlist too short
 * for a table header is first replaced by a copy of the empty playlist, then the shared
 * StudioStartup checks the data folder, the type lists, on-air settings and rotation memory are
 * read, the caller's open step runs and, when the recovery file asks for it, its resume step. A
 * start-up file that fails to read is told through the Notifier and left at its default. A full
 * pass sets the started flag and the one-shot connect request; saveRotation() and saveSettings()
 * write the same files back.
 */
#include "onair_studio/engine/startup_recovery/OnAirStartup.h"

#include "platform/core/Error.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/FileNames.h"
#include "platform/dbase/Session.h"
#include "platform/dbase/TableCopy.h"
#include "studio_common/DataFolderCheck.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/PlaylistTable.h"

#include <QFileInfo>

namespace kelvo {

OnAirStartup::OnAirStartup(const SuiteRoot& root, dbase::Session& session, TMP3Data& data,
                           Notifier& notifier)
    : m_root(root), m_session(session), m_notifier(notifier),
      m_startup(StudioProgram::Tessaly, root, session, data, notifier)
{
}

StudioStartup::Outcome OnAirStartup::activate(const Steps& steps)
{
    // Done before the shared start-up checks and opens the data folder, so that check meets a
    // table rather than a truncated file; the notice waits until the check has passed.
    const bool renewed = renewEmptyCurrentPlaylist();
    if (m_startup.activate() == StudioStartup::Outcome::EndProgram)
        return StudioStartup::Outcome::EndProgram;
    if (renewed)
        m_notifier.notice(
            QStringLiteral("The current playlist was an empty file, as a crash or a full disk "
                           "leaves it while it is written, and was made anew from %1. Load a "
                           "playlist to go on air.")
                .arg(QString::fromLatin1(playlist::kEmptyPlaylist)));
    // Anything thrown from here on, steps.open included, is told as an error, and activate() still
    // returns Ready with started() false.
    try {
        const QString folder = dataFolder();
        readStartupFiles(folder);
        steps.open(folder);

        Recovery recovery;
        // An unreadable recovery file leaves the default Recovery, whose resume is false.
        readOrTell([&] {
            recovery = readRecoveryFile(m_root.file(QString::fromLatin1(kRecoveryFileName)));
        });
        if (recovery.resume)
            steps.resume(recovery);
        // Set only when every step above got through.
        m_connectPending = true;
        m_started = true;
    } catch (const std::exception& e) {
        m_notifier.error(QString::fromUtf8(e.what()));
    }
    return StudioStartup::Outcome::Ready;
}

void OnAirStartup::readOrTell(const std::function<void()>& read)
{
    // A file that cannot be read, or is too large to be what its name says,
    // is told and left: the studio must start, with what the other files
    // gave and the defaults.
    try {
        read();
    } catch (const Error& e) {
        m_notifier.error(e.text());
    }
}

void OnAirStartup::readStartupFiles(const QString& folder)
{
    const QString shuffleFile =
        dbase::findEntryIgnoringCase(folder, QString::fromLatin1(kShuffleTypesFileName));
    // A type file that is not found leaves its list as it was.
    if (!shuffleFile.isEmpty())
        readOrTell([&] { m_shuffleTypes = readItemTypes(shuffleFile, {}); });
    const QString typesFile =
        dbase::findEntryIgnoringCase(folder, QString::fromLatin1(library::kTypesFileName));
    if (!typesFile.isEmpty())
        readOrTell([&] { m_itemTypes = readItemTypes(typesFile, {}); });
    readOrTell([&] { m_settings = readOnAirSettings(folder); });
    readOrTell([&] {
        m_rotation.load(
            dbase::entryPathIgnoringCase(folder, QString::fromLatin1(kRotationFileName)));
    });
}

bool OnAirStartup::renewEmptyCurrentPlaylist()
{
    try {
        // Reloaded so the data folder comes from the alias file as it is now.
        m_session.aliases().reload();
        const QString folder = dataFolderFromAlias(
            m_session.aliases().parameterLines(QString::fromLatin1(library::kAlias)));
        const QString current =
            dbase::findEntryIgnoringCase(folder, QString::fromLatin1(playlist::kCurrentPlaylist));
        const QString empty =
            dbase::findEntryIgnoringCase(folder, QString::fromLatin1(playlist::kEmptyPlaylist));
        // Too short for a table's header, the file holds no row to lose.
        const QFileInfo info(current);
        // A missing current or empty playlist, a path that is not a regular file, or a file of at
        // least dbase::kFilePrefixSize bytes is left alone; e.g. a 0-byte current playlist is
        // renewed.
        if (current.isEmpty() || empty.isEmpty() || !info.isFile() ||
            info.size() >= dbase::kFilePrefixSize)
            return false;
        dbase::copyTableFile(empty, current);
        return true;
    } catch (const std::exception&) {
        // The start-up's own check and open say what is wrong.
        return false;
    }
}

QStringList OnAirStartup::audioFolders() const
{
    const auto& folders = m_startup.paths().audioFolders;
    // Copied element by element into a QStringList from the paths' own container.
    return {folders.begin(), folders.end()};
}

void OnAirStartup::saveRotation()
{
    // The same path rule as the load in readStartupFiles(), so the memory goes back to the file it
    // came from.
    m_rotation.save(
        dbase::entryPathIgnoringCase(dataFolder(), QString::fromLatin1(kRotationFileName)));
}

void OnAirStartup::saveSettings()
{
    writeOnAirSettings(dataFolder(), m_settings);
}

} // namespace kelvo
