/*
 * Prepares a throwaway copy of the demo suite and builds the two studio programs on it the way
 * their own programs do, so that benchmarks can time them. BenchSuite can swap in a generated
 * library through symbolic links, or a single long song as the current playlist. Each studio
 * struct wires its parts in member order, with a broadcaster link that points at a missing
 * program. The free functions drive the event loop and read this process's CPU time.
 */
#include "bench/BenchStudios.h"

#include "bench/BenchLibrary.h"
#include "platform/core/Error.h"
#include "platform/dbase/search/SearchColumns.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlaylistTable.h"
#include "tools/demodata/TableFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <unistd.h>

namespace kelvo::bench {
namespace {

// Nothing lies there: the studios never try to start a broadcaster.
const QString kNoBroadcaster = QStringLiteral("/nonexistent/sendrix");

// Each call builds a new link from the suite's Plugins.ini and the switch line the engine asks
// for.
std::unique_ptr<IBroadcasterLink> noBroadcaster(const SuiteRoot& root, int switchLine)
{
    BroadcasterLink::Settings settings;
    settings.switchFile = root.file(QStringLiteral("Plugins.ini"));
    settings.switchLine = switchLine;
    settings.sendrixProgram = kNoBroadcaster;
    return std::make_unique<BroadcasterLink>(std::move(settings));
}

void replaceByLink(const QString& target, const QString& link)
{
    // The old file goes first because QFile::link does not replace an existing path.
    QFile::remove(link);
    if (!QFile::link(target, link))
        throw Error(QStringLiteral("Cannot link %1 to %2.").arg(link, target));
}

} // namespace

// m_folder is declared before m_root and m_suite, so its path exists when they are built. build()
// then writes the demo suite into it.
BenchSuite::BenchSuite() : m_root(m_folder.path()), m_suite(m_folder.path(), m_clock)
{
    m_suite.build();
}

void BenchSuite::useLibrary(std::uint32_t rows)
{
    const BenchLibrary& library = benchLibrary(rows);
    const QDir data(dataFolder());
    // The table, the production index and the search column file are all linked, so the data
    // folder holds a matching set.
    replaceByLink(library.table, data.filePath(QString::fromLatin1(library::kTableName)));
    replaceByLink(QDir(library.folder).filePath(QString::fromLatin1(library::kIndexFileName)),
                  data.filePath(QString::fromLatin1(library::kIndexFileName)));
    const QString columns = dbase::SearchColumns::pathFor(library.table);
    replaceByLink(columns, dbase::SearchColumns::pathFor(
                               data.filePath(QString::fromLatin1(library::kTableName))));
}

QString BenchSuite::playSongOf(int seconds)
{
    // One song of a usual length rather than the demo's short tones: the
    // measurement is of a studio playing, not of its players starting.
    const QString mpname = QStringLiteral("Music\\Bench Song.mp3");
    const QString path =
        QDir(m_suite.audioFolders().front()).filePath(QStringLiteral("Music/Bench Song.mp3"));
    // sox synthesizes a 440 Hz sine at volume 0.3 into the MP3 path. A run past two minutes, a
    // non-zero exit or a missing file throws.
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-r"),
               QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"), path,
               QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
               QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.3")});
    if (!sox.waitForFinished(120000) || sox.exitCode() != 0 || !QFileInfo::exists(path))
        throw Error(QStringLiteral("Cannot make %1 with sox.").arg(path));
    // Reuses the first demo library item with its title, file name and length replaced; 245
    // seconds become 00:04:05.
    AudioItem song = m_suite.libraryItems().front();
    song.title = QStringLiteral("Bench Song");
    song.mpname = mpname;
    song.time = QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm:ss"));
    demo::writeSavedPlaylist(
        QDir(dataFolder()).filePath(QString::fromLatin1(playlist::kCurrentPlaylist)), {song},
        QStringLiteral("Benchmark"), song.time, m_clock);
    return path;
}

// Members are built in declaration order, and each initializer uses only members declared above
// it. The broadcaster factory captures root by reference, so root must still exist whenever the
// engine calls it.
QuillonStudio::QuillonStudio(const SuiteRoot& root)
    : session(dbase::AliasStore::inSuiteRoot(root.folder()), clock),
      data(StudioProgram::Quillon, session), players(GstMediaPlayerFactory::fromEnvironment()),
      startup(StudioProgram::Quillon, root, session, data, dialogs),
      filter(*data.MPDATA(), dialogs),
      engine(
          clock, players, [&root](int line) { return noBroadcaster(root, line); }, dialogs),
      form({engine, startup, data, filter, dialogs, dialogs, clock, PositionsFile(root)})
{
}

TessalyStudio::TessalyStudio(const SuiteRoot& root)
    : players(GstMediaPlayerFactory::fromEnvironment()),
      session(dbase::AliasStore::inSuiteRoot(root.folder()), clock),
      data(StudioProgram::Tessaly, session), link([&root] {
          BroadcasterLink::Settings settings;
          settings.switchFile = root.file(QStringLiteral("Plugins.ini"));
          settings.switchLine = 19;
          settings.sendrixProgram = kNoBroadcaster;
          return settings;
      }()),
      engine({clock, players, link, dialogs, dialogs, root, session, data, random}),
      window(engine, clock, PositionsFile(root))
{
}

bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // done() is checked before each 20 ms slice of event processing, so a condition that is
    // already true returns at once, even with a zero timeout.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void runFor(int ms)
{
    QEventLoop loop;
    // The timer is tied to the loop's lifetime and ends the nested loop after ms milliseconds.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double processorSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read /proc/self/stat."));
    const QByteArray line = stat.readAll();
    // The program name may hold blanks: fields are counted after its ")".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    // Ticks are divided by the kernel's clock rate, so 250 ticks at 100 per second give 2.5 s. A
    // missing field reads as 0.
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

} // namespace kelvo::bench
