#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

namespace kelvo {

class Clock;
class Notifier;
class Prompter;
class SuiteRoot;
namespace dbase {
class Cursor;
class Session;
} // namespace dbase

// Wirrel's state and decisions: the data-folder check against the alias
// "KELVODATA", the suite paths file, the alias rewrite, and the library
// integrity check with its report. The window shows what this holds and
// forwards its clicks; every handler reports its own errors once through
// the Notifier.
class ConnectorEngine
{
public:
    struct Deps
    {
        const SuiteRoot& root;
        dbase::Session& session;
        const Clock& clock;
        Prompter& prompter;
        Notifier& notifier;
    };

    static constexpr const char* kNotChecked = "Not Checked";
    static constexpr const char* kPassed = "Passed";
    static constexpr const char* kDatabaseError = "Database Error";
    static constexpr const char* kNone = "none";
    static constexpr const char* kAlias = "KELVODATA";

    explicit ConnectorEngine(Deps deps);
    ~ConnectorEngine();

    // Window activation: the data-folder check, then the paths file (written
    // from the edits when it is missing, else read into them). A folder the
    // operator chose since is kept: the alias and the file give only the
    // edits he has not touched, and a data folder waiting to be applied is
    // not checked in the alias's stead. A missing alias ends the activation
    // there (nothing is written). Errors are shown on the status line, never
    // in a box.
    void activate();
    // "Check Database Connection": the alias rewrite, then the check.
    void checkConnection();
    // "Save and Exit": true when confirmed and everything was written, so
    // the window closes.
    bool saveAndExit();
    // Just before the data folder's folder dialog opens.
    void beforeDataFolderDialog();
    // The 500 ms tick: the overall status.
    void tick();

    // "Check Database Integrity".
    void checkIntegrity();
    // "Remove Item": deletes the record the walk stopped at, after confirmation.
    void removeItem();
    void closeStatusWindow() { m_reportVisible = false; }

    // The folder edits; the setters are the operator's choices.
    const QString& dataFolder() const { return m_dataFolder; }
    void setDataFolder(const QString& folder);
    const QString& playlistFolder() const { return m_playlistFolder; }
    void setPlaylistFolder(const QString& folder);
    const QString& audioFolder(int i) const { return m_audioFolders.at(std::size_t(i)); }
    void setAudioFolder(int i, const QString& folder);

    const QString& labelDataCheck() const { return m_labelDataCheck; }
    const QString& labelAudioBase() const { return m_labelAudioBase; }
    const QString& labelStatus() const { return m_labelStatus; }
    const QString& statusLine() const { return m_statusLine; }
    int counter() const { return m_counter; }
    int progressMaximum() const { return m_progressMaximum; }
    const QStringList& report() const { return m_report; }
    bool reportVisible() const { return m_reportVisible; }
    bool integrityEnabled() const { return m_integrityEnabled; }
    bool removeEnabled() const { return m_removeEnabled; }
    // The library cursor; open only after a passed check.
    dbase::Cursor& audioData() { return *m_audioData; }

private:
    void dbCheckD();
    // The alias's parameter lines; throws when the alias is missing.
    QStringList aliasParameters();
    // The data folder of those parameters, its five files and the library.
    void checkDataFolder(const QStringList& parameters);
    void loadsIniFile();
    void savesIniFile();
    void rewriteAlias();
    void walk();
    // True when a finding of high priority stopped the walk there.
    bool examineCurrent(bool first);
    QString timeText() const;
    // Runs a handler and shows its error once.
    template <typename F> void guarded(F&& handler);

    Deps m_deps;
    std::unique_ptr<dbase::Cursor> m_audioData;
    QString m_dataFolder = QString::fromLatin1(kNone);
    QString m_playlistFolder = QString::fromLatin1(kNone);
    std::array<QString, 3> m_audioFolders{QString::fromLatin1(kNone), QString::fromLatin1(kNone),
                                          QString::fromLatin1(kNone)};
    // Chosen by the operator and not yet in the alias or the paths file.
    bool m_dataChosen = false;
    bool m_playlistChosen = false;
    std::array<bool, 3> m_audioChosen{};
    QString m_labelDataCheck = QString::fromLatin1(kNotChecked);
    QString m_labelAudioBase = QString::fromLatin1(kNotChecked);
    QString m_labelStatus = QStringLiteral("Not Passed");
    QString m_statusLine = QStringLiteral("Check the Database Integrity by pressing the button "
                                          "below after the connection status is passed");
    int m_counter = 0;
    int m_progressMaximum = 0;
    QStringList m_report;
    bool m_reportVisible = false;
    bool m_integrityEnabled = false;
    bool m_removeEnabled = false;
    // The record whose finding stopped the walk: what "Remove Item" deletes.
    std::uint32_t m_findingRow = 0;
};

} // namespace kelvo
