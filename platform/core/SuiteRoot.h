#pragma once

#include <QString>

namespace kelvo {

// The folder that holds the suite's shared settings (Kelvo.ini, Plugins.ini,
// PosSettings.ini, aliases.ini, ...): $KELVO_ROOT, else $XDG_CONFIG_HOME/kelvo.
class SuiteRoot
{
public:
    // Resolves the folder from the environment and creates it (mode 0700)
    // when missing; throws kelvo::Error when it cannot be created. Removes
    // the temporary files killed writers left in it (removeOrphanedTempsIn).
    static SuiteRoot fromEnvironment();
    explicit SuiteRoot(QString folder);

    const QString& folder() const { return m_folder; }
    QString file(const QString& name) const;

private:
    QString m_folder;
};

// The folder of the running executable (from /proc/self/exe), never the
// working folder.
QString programFolder();

// Where lock files live: $XDG_RUNTIME_DIR, else /tmp/kelvo-<uid>.
QString runtimeFolder();

} // namespace kelvo
