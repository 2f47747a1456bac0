#include "database_tools/wirrel/engine/ConnectorEngine.h"

#include "database_tools/wirrel/engine/IntegrityFindings.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/core/SuiteRoot.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "studio_common/DataFolderCheck.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"
#include "studio_common/SuitePathsFile.h"

#include <QFileInfo>

namespace kelvo {

ConnectorEngine::ConnectorEngine(Deps deps)
    : m_deps(deps),
      m_audioData(std::make_unique<dbase::Cursor>(m_deps.session, QString::fromLatin1(kAlias),
                                                  QString::fromLatin1(library::kTableName)))
{
    m_audioData->setIndexName(QString::fromLatin1(library::kIndexTag));
}

ConnectorEngine::~ConnectorEngine() = default;

template <typename F> void ConnectorEngine::guarded(F&& handler)
{
    try {
        handler();
    } catch (const Error& e) {
        m_deps.notifier.error(e.text());
    }
}

void ConnectorEngine::setDataFolder(const QString& folder)
{
    m_dataFolder = folder;
    m_dataChosen = true;
}

void ConnectorEngine::setPlaylistFolder(const QString& folder)
{
    m_playlistFolder = folder;
    m_playlistChosen = true;
}

void ConnectorEngine::setAudioFolder(int i, const QString& folder)
{
    m_audioFolders.at(std::size_t(i)) = folder;
    m_audioChosen.at(std::size_t(i)) = true;
}

void ConnectorEngine::activate()
{
    // Activation comes back each time a box closes over the window, so its
    // errors go to the status line: a box here would return for ever.
    // A data folder chosen but not yet applied keeps its "Not Checked": the
    // alias's folder is not the one the edit shows.
    if (!m_dataChosen) {
        QStringList parameters;
        try {
            parameters = aliasParameters();
        } catch (const Error& e) {
            // Without the alias the rest of the activation does not run.
            m_labelDataCheck = QString::fromLatin1(kDatabaseError);
            m_integrityEnabled = false;
            m_statusLine = e.text();
            return;
        }
        try {
            checkDataFolder(parameters);
        } catch (const Error& e) {
            m_statusLine = e.text();
        }
    }
    try {
        loadsIniFile();
    } catch (const Error& e) {
        m_statusLine = e.text();
    }
}

void ConnectorEngine::checkConnection()
{
    guarded([this] {
        rewriteAlias();
        dbCheckD();
    });
}

bool ConnectorEngine::saveAndExit()
{
    if (!m_deps.prompter.confirm())
        return false;
    bool done = false;
    guarded([&] {
        savesIniFile();
        rewriteAlias();
        done = true;
    });
    return done;
}

void ConnectorEngine::beforeDataFolderDialog()
{
    m_labelDataCheck = QString::fromLatin1(kNotChecked);
    m_labelAudioBase = QString::fromLatin1(kNotChecked);
    m_integrityEnabled = false;
    m_counter = 0;
    m_statusLine = QString::fromLatin1(kNone);
}

void ConnectorEngine::tick()
{
    const QString passed = QString::fromLatin1(kPassed);
    m_labelStatus = m_labelDataCheck == passed && m_labelAudioBase == passed
                        ? passed
                        : QStringLiteral("Not Passed");
}

void ConnectorEngine::dbCheckD()
{
    checkDataFolder(aliasParameters());
}

QStringList ConnectorEngine::aliasParameters()
{
    dbase::AliasStore& aliases = m_deps.session.aliases();
    aliases.reload();
    return aliases.parameterLines(QString::fromLatin1(kAlias));
}

void ConnectorEngine::checkDataFolder(const QStringList& parameters)
{
    m_dataFolder = dataFolderFromAlias(parameters);
    m_dataChosen = false;
    const bool passed = CheckDataFolder(parameters).passed();
    m_audioData->close();
    m_labelDataCheck = QString::fromLatin1(kDatabaseError);
    m_integrityEnabled = false;
    if (!passed) {
        // The record a walk stopped at is out of reach with its table.
        m_removeEnabled = false;
        return;
    }
    // A library that cannot be opened (damaged, held exclusively) fails the
    // check as well, with the table layer's own words.
    m_audioData->open();
    m_labelDataCheck = QString::fromLatin1(kPassed);
    m_integrityEnabled = true;
}

void ConnectorEngine::loadsIniFile()
{
    const std::optional<SuitePaths> paths = ReadPathsFile(m_deps.root);
    if (!paths) {
        savesIniFile();
        return;
    }
    if (!m_playlistChosen)
        m_playlistFolder = paths->playlistFolder;
    for (std::size_t i = 0; i < m_audioFolders.size(); ++i)
        if (!m_audioChosen[i])
            m_audioFolders[i] = paths->audioFolders[i];
}

void ConnectorEngine::savesIniFile()
{
    linefile::write(m_deps.root.file(QString::fromLatin1(kSuitePathsFileName)),
                    {m_playlistFolder, m_audioFolders[0], m_audioFolders[1], m_audioFolders[2]});
    m_playlistChosen = false;
    m_audioChosen = {};
}

void ConnectorEngine::rewriteAlias()
{
    // Only PATH changes: the alias's other parameters stay as they are, and
    // a missing alias is an error, never created here.
    dbase::AliasStore& aliases = m_deps.session.aliases();
    aliases.reload();
    aliases.setParameter(QString::fromLatin1(kAlias), QStringLiteral("PATH"), m_dataFolder);
    aliases.save();
    m_dataChosen = false;
}

QString ConnectorEngine::timeText() const
{
    return m_deps.clock.wallTime().time().toString(QStringLiteral("HH:mm:ss"));
}

void ConnectorEngine::checkIntegrity()
{
    guarded([this] {
        m_audioData->close();
        if (m_labelDataCheck == QLatin1String(kPassed))
            m_audioData->open();
        m_removeEnabled = false;
        m_statusLine = QString::fromLatin1(kNone);
        if (m_labelDataCheck != QLatin1String(kPassed))
            return;
        savesIniFile();
        loadsIniFile();
        walk();
    });
}

void ConnectorEngine::walk()
{
    dbase::Cursor& data = *m_audioData;
    const int records = int(data.recordCount());
    m_progressMaximum = records;
    m_counter = 0;
    m_report = {QStringLiteral("Database Integrity Check started at: ") + timeText(),
                QStringLiteral(" ")};
    m_reportVisible = true;
    // Damage of the file or its index is a finding on its own: the studios
    // would meet it too, though no single item is to blame.
    bool damaged = false;
    for (const QString& damage : {data.damageReport(), data.table()->indexDamage()}) {
        if (damage.isEmpty())
            continue;
        m_report << QStringLiteral("High Priority Error: ") + damage << QStringLiteral(" ");
        damaged = true;
    }
    if (records == 0) {
        m_report << QStringLiteral("The audio library holds no items.") << QStringLiteral(" ");
    } else {
        // Every record once, in index order, to the real end of the table.
        data.first();
        for (bool first = true;; first = false) {
            ++m_counter;
            if (examineCurrent(first)) {
                m_labelAudioBase = QString::fromLatin1(kDatabaseError);
                m_removeEnabled = true;
                m_findingRow = data.bookmark().recno;
                return;
            }
            data.next();
            if (data.eof())
                break;
        }
    }
    m_labelAudioBase = QString::fromLatin1(damaged ? kDatabaseError : kPassed);
    m_report << QStringLiteral("Database Integrity Check finished at: ") + timeText()
             << QStringLiteral(" ")
             << (damaged ? QStringLiteral("High Priority Errors found: see above.")
                         : QStringLiteral("No High Priority Errors found!"));
}

bool ConnectorEngine::examineCurrent(bool first)
{
    const dbase::Cursor& data = *m_audioData;
    IntegrityRecord record;
    record.mpname = data.fieldText(QStringLiteral("MPNAME"));
    record.artist = data.fieldText(QStringLiteral("ARTIST"));
    record.title = data.fieldText(QStringLiteral("TITLE"));
    record.time = data.fieldText(QStringLiteral("TIME"));
    record.fadeInPos = data.fieldText(QStringLiteral("FADEINPOS"));
    record.fadeOutPos = data.fieldText(QStringLiteral("FADEOUTPOS"));
    record.fadeInSp = data.fieldText(QStringLiteral("FADEINSP"));
    const IntegrityFindings findings =
        examineRecord(record, first, {m_audioFolders[0], m_audioFolders[1], m_audioFolders[2]});
    m_statusLine = record.mpname;
    m_report << findings.reportLines;
    return findings.highPriority;
}

void ConnectorEngine::removeItem()
{
    if (m_labelAudioBase != QLatin1String(kDatabaseError) || !m_removeEnabled)
        return;
    if (!m_deps.prompter.confirm())
        return;
    guarded([this] {
        // The window's activations reopen the table meanwhile: the row is found again.
        if (!m_audioData->isOpen())
            m_audioData->open();
        m_audioData->gotoBookmark({m_findingRow});
        m_audioData->deleteRecord();
        m_audioData->first();
        m_statusLine = m_audioData->isEmpty() ? QString::fromLatin1(kNone)
                                              : m_audioData->fieldText(QStringLiteral("MPNAME"));
        m_removeEnabled = false;
    });
}

} // namespace kelvo
