#include "audio_manager/engine/BatchImport.h"

#include "audio_manager/engine/AudioInfo.h"
#include "platform/core/Clock.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kelvo {
namespace {

constexpr int kMpnameWidth = 80;
constexpr int kCueOutBefore = 10;
constexpr int kNoCueOutUpTo = 60;
constexpr char kDamaged[] = "This audio file is damaged or can't be used: ";
constexpr char kTooLong[] = "This file name is longer than the library keeps (80 characters): ";
constexpr char kNotStorable[] =
    "This file name holds characters the library cannot keep (it keeps Windows-1252 only); "
    "rename the file and insert it again: ";
constexpr char kTagNotStorable[] =
    "This file's tag holds characters the library cannot keep, and the file was skipped: ";
constexpr char kNotAFile[] = "This is a folder, a pipe or a broken link, not an audio file, and "
                             "was skipped: ";
const QString kNewFile = QStringLiteral("New File");
const QString kZeroTime = QStringLiteral("00:00:00");

bool isMpegName(const QString& name)
{
    return name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".mp2"), Qt::CaseInsensitive);
}

// Something of that name is there, be it only a link that leads nowhere.
bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Stored texts are Windows-1252: a name with a character it lacks would name
// another file, or none, and one standing for a byte it leaves undefined
// would leave the library unreadable to other programs.
bool storable(const QString& name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return cp1252::defines(c); });
}

// The library fields a file's tag fills, with the tag's texts.
std::array<std::pair<const char*, QString>, 5> tagTexts(const Id3v1Tag& tag)
{
    return {{{"ARTIST", tag.artist()},
             {"TITLE", tag.title()},
             {"YEAR", tag.year()},
             {"ALBUM", tag.album()},
             {"COMMENT", tag.comment()}}};
}

QString withReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

bool usableFolder(const QString& folder)
{
    return !folder.trimmed().isEmpty() &&
           folder.compare(QLatin1String("none"), Qt::CaseInsensitive);
}

} // namespace

BatchImport::BatchImport(dbase::Cursor& library, MediaPlayer& player, const Clock& clock,
                         Notifier& notifier, Listener& listener)
    : m_library(library), m_player(player), m_clock(clock), m_notifier(notifier),
      m_listener(listener)
{
}

void BatchImport::start(const QStringList& paths)
{
    m_names.clear();
    m_paths = paths;
    m_damagedNames.clear();
    m_measureDone = true;
    m_index = 0;
    m_last = int(paths.size()) - 1;
    if (!paths.isEmpty() && !entryExists(paths.last()))
        --m_last;
    m_running = true;
}

QString BatchImport::progressText() const
{
    return QStringLiteral("%1/%2").arg(m_index - 1).arg(m_last);
}

void BatchImport::tick()
{
    if (m_dynamicMeasuring)
        measureDynamic();
    if (m_finishRequest)
        finish();
    if (!m_running)
        return;
    if (m_index <= m_last && m_measureDone)
        takeNext();
    if (!m_running)
        return;
    if (!m_measureDone)
        measure();
    if (m_index > m_last && m_measureDone) {
        m_running = false;
        m_measuring = false;
        m_finishRequest = true;
    }
}

void BatchImport::measureDynamic()
{
    const double length = m_player.duration();
    if (length <= 0 || m_player.playState() != PlayState::Playing)
        return;
    const QString time = secondsToTimeText(std::floor(length));
    const int seconds = timeTextToSeconds(time).value_or(0);
    m_gotoSeconds = seconds > 20 ? seconds - 20 : 0;
    m_player.stop();
    m_player.setVolume(0);
    m_library.setFieldText(QStringLiteral("TIME"), time);
    m_library.setFieldText(QStringLiteral("FADEOUTPOS"), kZeroTime);
    saveWhenNamed();
    m_dynamicMeasuring = false;
    m_listener.rowsChanged();
}

void BatchImport::finish()
{
    m_finishRequest = false;
    m_names.clear();
    const QString type = m_newType.isEmpty() ? QStringLiteral("New") : m_newType;
    const dbase::Filter filter = dbase::Filter::equals(QStringLiteral("TYPE"), type);
    // Asked again at the next tick, until the search file is there.
    m_waitingForSearch = m_library.isOpen() && m_library.filterWouldWait(filter);
    if (m_waitingForSearch) {
        m_finishRequest = true;
        return;
    }
    m_library.setFilter(filter);
    m_library.setFiltered(true);
    const int count = countItems();
    m_player.stop();
    const int seconds = timeTextToSeconds(m_library.fieldText(QStringLiteral("TIME"))).value_or(0);
    m_gotoSeconds = seconds >= 20 ? seconds - 20 : 0;
    m_listener.importFinished(count);
    // Every file refused this way is named, not only the last: none goes
    // missing without a word.
    if (!m_damagedNames.isEmpty()) {
        QStringList lines;
        for (const QString& name : std::exchange(m_damagedNames, {}))
            lines << QString::fromLatin1(kDamaged) + name;
        m_notifier.error(lines.join(QLatin1Char('\n')));
    }
}

void BatchImport::takeNext()
{
    const QString path = m_paths.at(m_index);
    // Counted before any box: the ticks that run underneath it take the
    // next file, never this one again.
    ++m_index;
    if (!QFileInfo(path).isFile() && entryExists(path)) {
        // Opening a pipe would wait for a writer; the others hold no audio.
        m_notifier.error(QString::fromLatin1(kNotAFile) + path);
        return;
    }
    m_importName = relativeName(path);
    if (m_importName.isEmpty()) {
        m_running = false;
        m_measuring = false;
        const bool last = m_index > m_last;
        m_listener.pathFailure(path);
        // The ticks under the notice did nothing: the import is over, and
        // only after its last file does the window return to the whole view.
        if (last)
            m_finishRequest = true;
    } else if (!storable(m_importName)) {
        m_notifier.error(QString::fromLatin1(kNotStorable) + m_importName);
    } else if (cp1252::encode(m_importName).size() > kMpnameWidth) {
        // Cut to the field, the name would find no file.
        m_notifier.error(QString::fromLatin1(kTooLong) + m_importName);
    } else if (!itemExists(m_importName)) {
        addRow(path);
    }
}

void BatchImport::addRow(const QString& path)
{
    m_player.setUrl(QString());
    // Read before the row exists, so a file that cannot be read leaves none.
    AudioInfo info;
    const bool mpeg = isMpegName(m_importName);
    if (mpeg) {
        try {
            info.loadFromFile(path);
        } catch (const Error& error) {
            m_notifier.error(
                withReason(QString::fromLatin1(kDamaged) + m_importName, error.text()));
            return;
        }
        if (info.durationMs() == 0) {
            m_damagedNames << m_importName;
            return;
        }
    }
    // Checked before the row exists: a tag the library refuses leaves none.
    if (mpeg && info.tag().present()) {
        try {
            for (const auto& [field, text] : tagTexts(info.tag()))
                m_library.checkFieldText(
                    m_library.table()->requireField(QString::fromLatin1(field)), text);
        } catch (const Error& error) {
            m_notifier.error(
                withReason(QString::fromLatin1(kTagNotStorable) + m_importName, error.text()));
            return;
        }
    }
    m_measureTicks = 0;
    m_measureDone = false;
    m_measuring = true;
    m_row.clear();
    fillFromTag(mpeg ? &info.tag() : nullptr);
    m_row << Field{QStringLiteral("MPNAME"), m_importName}
          << Field{QStringLiteral("FADEINPOS"), kZeroTime}
          << Field{QStringLiteral("FADEINSP"), QStringLiteral("0")}
          << Field{QStringLiteral("FADEOUTSP"), QStringLiteral("5")}
          << Field{QStringLiteral("INTRO1"), kZeroTime}
          << Field{QStringLiteral("ENDTYPE"), QStringLiteral("F")};
    if (m_newType.isEmpty())
        m_newType = QStringLiteral("New");
    m_row << Field{QStringLiteral("TYPE"), m_newType}
          << Field{QStringLiteral("INFORMAT"),
                   QStringLiteral("Added to Database: ") +
                       m_clock.wallTime().date().toString(QStringLiteral("MM/dd/yyyy"))};
    m_player.setUrl(path);
    m_player.play();
}

void BatchImport::fillFromTag(const Id3v1Tag* tag)
{
    if (tag && tag->present()) {
        for (const auto& [field, text] : tagTexts(*tag))
            m_row << Field{QString::fromLatin1(field), text};
        return;
    }
    for (const char* field : {"TITLE", "ARTIST", "ALBUM", "COMMENT"})
        m_row << Field{QString::fromLatin1(field), kNewFile};
    m_row << Field{QStringLiteral("YEAR"), QString::number(m_clock.wallTime().date().year())};
}

void BatchImport::measure()
{
    const double length = playedLength();
    if (length > 0) {
        const QString time = secondsToTimeText(std::floor(length));
        const int seconds = timeTextToSeconds(time).value_or(0);
        m_row << Field{QStringLiteral("TIME"), time}
              << Field{QStringLiteral("FADEOUTPOS"),
                       seconds <= kNoCueOutUpTo ? kZeroTime
                                                : secondsToTimeText(length - kCueOutBefore)};
        m_player.stop();
        m_measureDone = true;
        storeOrEnd();
        return;
    }
    // A file the player has given up on waits no longer, and says why.
    const QString error = m_player.lastError();
    if (!error.isEmpty() && m_player.playState() == PlayState::Undefined)
        reject(withReason(QString::fromLatin1(kDamaged) + m_importName, error));
    else if (++m_measureTicks > kMaxMeasureTicks)
        reject(QString::fromLatin1(kDamaged) + m_importName);
}

double BatchImport::playedLength()
{
    const double length = m_player.duration();
    const PlayState state = m_player.playState();
    // A short file may have played to its end between two ticks of a busy
    // machine: stopped, it keeps its length.
    return state == PlayState::Playing || state == PlayState::Stopped ? length : 0.0;
}

void BatchImport::storeOrEnd()
{
    // The row exists only from here to its post, within one tick: a close
    // in between finds no row half made.
    try {
        m_library.insert();
        for (const Field& field : std::exchange(m_row, {}))
            m_library.setFieldText(field.name, field.text);
    } catch (const Error& error) {
        // A text the field refuses: this file gets no row, the next is taken.
        m_library.cancel();
        m_notifier.error(error.text());
        return;
    }
    try {
        saveWhenNamed();
    } catch (const Error& error) {
        // The file was sound; the table refused the row (a full disk, say).
        // Told as it is, once: the files after it would meet the same.
        m_library.cancel();
        m_running = false;
        m_measuring = false;
        m_finishRequest = true;
        m_notifier.error(error.text());
    }
}

void BatchImport::reject(const QString& text)
{
    m_measureDone = true;
    m_row.clear();
    m_player.stop();
    m_notifier.error(text);
}

QString BatchImport::stop()
{
    if (!m_running)
        return {};
    const int done = m_measureDone ? m_index : m_index - 1;
    const int total = m_last + 1;
    m_running = false;
    m_measuring = false;
    m_measureDone = true;
    m_row.clear();
    m_player.stop();
    if (done >= total)
        return {};
    return QStringLiteral("Insert New Items was stopped by the close after %1 of %2 files; "
                          "%3 and the %4 files after it were not inserted.")
        .arg(done)
        .arg(total)
        .arg(QDir::toNativeSeparators(m_paths.at(done)))
        .arg(total - done - 1);
}

bool BatchImport::itemExists(const QString& mpname)
{
    m_library.setCaseInsensitive(true);
    m_library.setFilter(
        dbase::Filter::group(dbase::Filter::equals(QStringLiteral("MPNAME"), mpname)));
    // Asked of the names rather than counted under the filter: a count is a
    // pass over the whole library for every file. Neither starts a
    // measurement that would change an existing row.
    dbase::Table* table = m_library.table();
    // A closed library refuses the count as it refuses everything else.
    const bool found = table ? m_names.contains(*table, mpname) : m_library.recordCount() > 0;
    m_library.setFiltered(false);
    return found;
}

int BatchImport::countItems()
{
    const int count = int(m_library.recordCount());
    if (count == 0) {
        m_library.setFiltered(false);
        if (!m_library.fieldText(QStringLiteral("MPNAME")).isEmpty())
            remeasureDynamic();
    }
    return count;
}

void BatchImport::remeasureDynamic()
{
    if (m_library.isEmpty() ||
        m_library.fieldText(QStringLiteral("TYPE")) != QLatin1String(library::kTypeDynamic))
        return;
    measureCurrent();
}

void BatchImport::measureCurrent()
{
    if (m_library.isEmpty())
        return;
    const QString file = resolve(m_library.fieldText(QStringLiteral("MPNAME")));
    if (file.isEmpty())
        return;
    m_player.setUrl(file);
    m_dynamicMeasuring = true;
    m_player.setVolume(0);
    m_player.play();
    m_listener.rowsChanged();
}

QString BatchImport::relativeName(const QString& path) const
{
    const QString clean = QDir::cleanPath(path);
    for (const QString& folder : m_audioFolders) {
        if (!usableFolder(folder))
            continue;
        const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
        if (!clean.startsWith(prefix) || clean.size() == prefix.size())
            continue;
        // Stored with backslashes, as every program of the suite reads them.
        QString name = clean.mid(prefix.size());
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (!resolve(name).isEmpty())
            return name;
    }
    return {};
}

QString BatchImport::resolve(const QString& mpname) const
{
    return resolveAudioFile(m_audioFolders, mpname);
}

bool BatchImport::saveWhenNamed()
{
    if (m_library.fieldText(QStringLiteral("MPNAME")).isEmpty())
        return false;
    const dbase::Table& table = *m_library.table();
    const bool appending = m_library.state() == dbase::Cursor::State::Insert;
    const std::uint64_t changeCount = table.changeCount();
    const std::uint32_t rows = table.recordCount();
    m_library.post();
    if (appending)
        m_names.appended(table, changeCount, rows);
    return true;
}

} // namespace kelvo
