#pragma once

#include "onair_studio/engine/startup_recovery/OnAirFiles.h"
#include "studio_common/RotationMemory.h"
#include "studio_common/StudioStartup.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace kelvo {

class Notifier;
class SuiteRoot;
class TMP3Data;
namespace dbase {
class Session;
} // namespace dbase

// The studio's start-up at the main window's first activation, and the
// files it reads then and writes at the end: the suite paths and the data
// folder, the type lists, the on-air settings and the rotation memory.
class OnAirStartup
{
public:
    // What the studio opens once the files are read, and how it resumes
    // after a crash.
    struct Steps
    {
        std::function<void(const QString& dataFolder)> open;
        std::function<void(const Recovery&)> resume;
    };

    OnAirStartup(const SuiteRoot& root, dbase::Session& session, TMP3Data& data,
                 Notifier& notifier);

    // EndProgram when the data folder failed its check.
    StudioStartup::Outcome activate(const Steps& steps);
    bool started() const { return m_started; }
    // True once after the start-up: the displays tick then connects the broadcaster.
    bool takeConnect() { return std::exchange(m_connectPending, false); }

    const OnAirSettings& settings() const { return m_settings; }
    OnAirSettings& settings() { return m_settings; }
    RotationMemory& rotation() { return m_rotation; }
    QStringList& shuffleTypes() { return m_shuffleTypes; }
    const QStringList& shuffleTypes() const { return m_shuffleTypes; }
    const QStringList& itemTypes() const { return m_itemTypes; }
    const QString& dataFolder() const { return m_startup.dataFolder(); }
    QString playlistFolder() const { return m_startup.paths().playlistFolder; }
    QStringList audioFolders() const;

    // Throw when the file cannot be written.
    void saveRotation();
    void saveSettings();

private:
    // A current playlist too short to be a table (a crash or a full disk
    // while it was made) becomes an empty one; true when it was renewed.
    bool renewEmptyCurrentPlaylist();
    // A file it cannot read is told and left.
    void readOrTell(const std::function<void()>& read);
    // The type lists, settings and rotation memory.
    void readStartupFiles(const QString& folder);

    const SuiteRoot& m_root;
    dbase::Session& m_session;
    Notifier& m_notifier;
    StudioStartup m_startup;
    bool m_started = false;
    bool m_connectPending = false;
    OnAirSettings m_settings;
    RotationMemory m_rotation;
    QStringList m_shuffleTypes;
    QStringList m_itemTypes;
};

} // namespace kelvo
