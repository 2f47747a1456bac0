/*
 * Holds the manager window's state on top of a library cursor: the current record's marks, the
 * preview player and its fades, navigation, the item types and MP3 tag writing. recordChanged
 * loads the record's TIME and mark fields into m_marks, and the setters clamp values and write
 * them back to the record. trackerTick runs on the window's timer. It retries a waiting New
 * filter, performs a deferred count, updates the tracker text and drives fadeTick. Volume is kept
 * on a 0 to 1000 scale. Most state changes end in notifyChanged, which calls the window's
 * callback, and the import reports back through the Listener overrides.
 */
#include "audio_manager/engine/ManagerEngine.h"

#include "audio_manager/engine/AudioInfo.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/media/MediaPlayer.h"
#include "studio_common/FadeStep.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/Notifier.h"
#include "studio_common/Prompter.h"
#include "studio_common/TimeText.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvo {
namespace {

// The internal volume scale; setVolume passes level / 10 to the player, so the player receives 0
// to 100.
constexpr int kFullVolume = 1000;
constexpr int kTypeWidth = 12;
const QString kZeroPosition = QStringLiteral("00:00:00");

QStringList builtInTypes()
{
    return {QStringLiteral("Commercial"), QStringLiteral("Dance"),  QStringLiteral("Dynamic"),
            QStringLiteral("New"),        QStringLiteral("Pop"),    QStringLiteral("Promotion"),
            QStringLiteral("Rock"),       QStringLiteral("Sweeper")};
}

QString orNotSet(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

ManagerEngine::ManagerEngine(dbase::Cursor& library, MediaPlayer& player, const Clock& clock,
                             Notifier& notifier, Prompter& prompter)
    : m_library(library), m_player(player), m_notifier(notifier), m_prompter(prompter),
      m_import(library, player, clock, notifier, *this)
{
    // The type filter that ends an import, and the filters of the window,
    // are answered from the narrow copy of the searched fields the studios
    // keep beside the table rather than by a pass over a large library.
    m_library.setSearchColumns(librarySearchColumns());
}

void ManagerEngine::activated(const QStringList& audioFolders, const QString& dataFolder)
{
    m_import.setAudioFolders(audioFolders);
    m_dataFolder = dataFolder;
    // On a non-empty library, empty fade lengths on the current record become "0" and empty
    // positions become 00:00:00.
    if (!m_library.isEmpty()) {
        for (const char* field : {"FADEINSP", "FADEOUTSP"}) {
            if (m_library.fieldText(QString::fromLatin1(field)).isEmpty())
                m_library.setFieldText(QString::fromLatin1(field), QStringLiteral("0"));
        }
        for (const char* field : {"FADEINPOS", "FADEOUTPOS", "INTRO1"}) {
            if (m_library.fieldText(QString::fromLatin1(field)).isEmpty())
                m_library.setFieldText(QString::fromLatin1(field), kZeroPosition);
        }
        m_library.edit();
    }
    try {
        // The built-in list is passed along with the types file path, and the result is sorted for
        // the window.
        m_types = sortItemTypes(
            readItemTypes(QDir(dataFolder).filePath(QString::fromLatin1(library::kTypesFileName)),
                          builtInTypes()));
        // Forgetting the last problem after a good read means that a later failure is reported
        // again.
        m_typesProblem.clear();
    } catch (const Error& error) {
        // The window keeps the types it shows and goes on; the operator learns why.
        if (error.text() != std::exchange(m_typesProblem, error.text()))
            m_notifier.error(error.text());
    }
    // The item count is deferred to the next trackerTick.
    m_countRequest = true;
    recordChanged();
}

void ManagerEngine::recordChanged()
{
    // While an import runs, or the library is empty, the marks stay as they are and only the
    // window is refreshed.
    if (m_import.running() || m_library.isEmpty())
        return notifyChanged();
    const QString time = m_library.fieldText(QStringLiteral("TIME"));
    if (time.isEmpty())
        return notifyChanged();
    const std::optional<int> total = timeTextToSeconds(time);
    if (!total) {
        m_notifier.error(QStringLiteral("'%1' is not a valid time").arg(time));
        return notifyChanged();
    }
    m_marks.maximum = *total;
    m_trackerText = kZeroPosition;
    m_marks.tracker = 0;
    m_marks.fadeInLength = m_library.fieldText(QStringLiteral("FADEINSP")).toInt();
    m_marks.fadeOutLength = m_library.fieldText(QStringLiteral("FADEOUTSP")).toInt();
    // A mark beyond the length shows at the length and is written back so.
    const auto mark = [this](const char* field, int& slot) {
        const QString text = m_library.fieldText(QString::fromLatin1(field));
        if (text.isEmpty())
            return;
        const int seconds = timeTextToSeconds(text).value_or(0);
        slot = std::min(seconds, m_marks.maximum);
        if (seconds > m_marks.maximum)
            writeMark(field, slot);
    };
    mark("FADEINPOS", m_marks.cueIn);
    mark("FADEOUTPOS", m_marks.cueOut);
    mark("INTRO1", m_marks.intro);
    // The go-to point is 20 seconds before the end: 180 gives 160, and anything shorter than 20
    // gives 0.
    m_marks.gotoPosition = m_marks.maximum < 20 ? 0 : m_marks.maximum - 20;
    notifyChanged();
}

QString ManagerEngine::currentFile() const
{
    if (m_library.isEmpty())
        return {};
    return resolveAudioFile(m_import.audioFolders(), m_library.fieldText(QStringLiteral("MPNAME")));
}

void ManagerEngine::writeMark(const char* field, int seconds)
{
    // A record without a TIME gets no mark written.
    if (m_library.fieldText(QStringLiteral("TIME")).isEmpty())
        return;
    m_library.setFieldText(QString::fromLatin1(field), secondsToTimeText(seconds));
}

void ManagerEngine::setCueIn(int seconds)
{
    // Marks are kept between 0 and the record's length.
    m_marks.cueIn = std::clamp(seconds, 0, m_marks.maximum);
    writeMark("FADEINPOS", m_marks.cueIn);
}

void ManagerEngine::setCueOut(int seconds)
{
    m_marks.cueOut = std::clamp(seconds, 0, m_marks.maximum);
    writeMark("FADEOUTPOS", m_marks.cueOut);
}

void ManagerEngine::setIntro(int seconds)
{
    m_marks.intro = std::clamp(seconds, 0, m_marks.maximum);
    writeMark("INTRO1", m_marks.intro);
}

void ManagerEngine::setFadeInLength(int seconds)
{
    // Fade lengths are limited to 0 to 20 seconds.
    m_marks.fadeInLength = std::clamp(seconds, 0, 20);
    if (!m_library.isEmpty())
        m_library.setFieldText(QStringLiteral("FADEINSP"), QString::number(m_marks.fadeInLength));
}

void ManagerEngine::setFadeOutLength(int seconds)
{
    m_marks.fadeOutLength = std::clamp(seconds, 0, 20);
    if (!m_library.isEmpty())
        m_library.setFieldText(QStringLiteral("FADEOUTSP"), QString::number(m_marks.fadeOutLength));
}

void ManagerEngine::markAtTracker(int which)
{
    // 0 is cue-in and 1 is cue-out; any other value sets the intro.
    if (which == 0)
        setCueIn(m_marks.tracker);
    else if (which == 1)
        setCueOut(m_marks.tracker);
    else
        setIntro(m_marks.tracker);
    notifyChanged();
}

void ManagerEngine::start()
{
    // The player is stopped and rewound before the file check, so a record without a file still
    // leaves it stopped.
    m_player.stop();
    m_player.setPosition(0);
    const QString file = currentFile();
    if (file.isEmpty())
        return;
    m_player.setUrl(file);
    // Playback starts silent at cue-in; fadeTick raises the volume once the tracker reaches
    // FADEINPOS.
    m_player.setPosition(m_marks.cueIn);
    m_player.play();
    setVolume(0);
    m_fadeOutActive = false;
}

void ManagerEngine::stop()
{
    m_player.stop();
    setVolume(0);
    m_trackerText = kZeroPosition;
    m_fadeInActive = false;
    m_fadeOutActive = false;
    notifyChanged();
}

void ManagerEngine::unloadPlayer()
{
    m_player.setUrl(QString());
}

void ManagerEngine::gotoPosition()
{
    m_player.stop();
    m_fadeInActive = false;
    m_fadeOutActive = false;
    // Go-to playback runs at full volume with both fades cleared.
    setVolume(kFullVolume);
    const QString file = currentFile();
    if (file.isEmpty())
        return;
    m_player.setUrl(file);
    m_player.setPosition(m_marks.gotoPosition);
    m_player.play();
}

bool ManagerEngine::playing()
{
    return m_player.playState() == PlayState::Playing;
}

void ManagerEngine::trackerTick()
{
    // A New filter that had to wait for the search file is retried on every tick until it no
    // longer waits.
    if (m_filterNewWaits)
        filterNew();
    if (m_countRequest) {
        m_itemCount = m_import.countItems();
        m_countRequest = false;
    }
    const double position = m_player.position();
    const bool isPlaying = playing();
    // While playing, the text follows the player; at position 0 it resets; when paused elsewhere,
    // it keeps its last value.
    if (position > 0 && isPlaying)
        m_trackerText = secondsToTimeText(position);
    else if (position == 0)
        m_trackerText = kZeroPosition;
    // During an import's measuring, the tracker slider is not moved.
    if (!m_import.measuring())
        m_marks.tracker = timeTextToSeconds(m_trackerText).value_or(0);
    // Playback that falls before cue-in is pushed forward to cue-in.
    if (isPlaying && position < m_marks.cueIn)
        m_player.setPosition(m_marks.cueIn);
    // A file the import or a re-measure plays is not a preview: no fade raises it.
    if (!m_import.measuring() && !m_import.dynamicMeasuring())
        fadeTick();
    notifyChanged();
}

void ManagerEngine::fadeTick()
{
    const bool isPlaying = playing();
    const QString fadeInPos =
        m_library.isEmpty() ? QString() : m_library.fieldText(QStringLiteral("FADEINPOS"));
    const QString fadeOutPos =
        m_library.isEmpty() ? QString() : m_library.fieldText(QStringLiteral("FADEOUTPOS"));
    // The trigger compares whole-second texts, so a fade-in starts on a tick during the second
    // that equals FADEINPOS, and only once until it finishes.
    if (m_trackerText == fadeInPos && isPlaying && !m_fadeInActive) {
        m_fadeInActive = true;
        m_fadeInLevel = 0;
    }
    if (m_fadeInActive) {
        const int length = m_marks.fadeInLength;
        // Each tick raises the level by fadeStep(length), capped at 1000; a length of 0 jumps
        // straight to full volume.
        m_fadeInLevel =
            length == 0 ? kFullVolume : std::min(kFullVolume, m_fadeInLevel + fadeStep(length));
        setVolume(m_fadeInLevel);
        if (m_fadeInLevel >= kFullVolume)
            m_fadeInActive = false;
    }
    // No fade-out starts at position zero or with a fade-out length of 0.
    if (m_trackerText == fadeOutPos && m_trackerText != kZeroPosition && isPlaying &&
        m_marks.fadeOutLength != 0 && !m_fadeOutActive) {
        m_fadeOutActive = true;
        m_fadeOutLevel = kFullVolume;
    }
    if (m_fadeOutActive) {
        const int length = m_marks.fadeOutLength;
        if (length != 0)
            m_fadeOutLevel = std::max(0, m_fadeOutLevel - fadeStep(length));
        setVolume(m_fadeOutLevel);
        // A fade-out ends with the level at 0 and the player stopped.
        if (m_fadeOutLevel <= 0) {
            m_fadeOutActive = false;
            m_player.stop();
        }
    }
}

void ManagerEngine::setVolume(int level)
{
    m_volume = level;
    // Integer division: 1000 gives 100, and anything below 10 gives 0.
    m_player.setVolume(level / 10);
}

void ManagerEngine::notifyChanged()
{
    if (m_changed)
        m_changed();
}

void ManagerEngine::countNow()
{
    m_itemCount = m_import.countItems();
}

void ManagerEngine::prior()
{
    // Navigation is ignored while a preview plays.
    if (playing())
        return;
    m_library.prior();
    setVolume(0);
    m_import.remeasureDynamic();
    recordChanged();
}

void ManagerEngine::next()
{
    if (playing())
        return;
    m_library.next();
    setVolume(0);
    m_import.remeasureDynamic();
    recordChanged();
}

void ManagerEngine::filterNew()
{
    if (playing())
        return;
    const dbase::Filter filter =
        dbase::Filter::equals(QStringLiteral("TYPE"), QString::fromLatin1(library::kTypeNew));
    // The filter waits only on an open cursor whose filter would otherwise have to wait;
    // trackerTick then calls this again.
    m_filterNewWaits = m_library.isOpen() && m_library.filterWouldWait(filter);
    if (m_filterNewWaits)
        return notifyChanged();
    m_library.setFilter(filter);
    m_library.setFiltered(true);
    countNow();
    m_import.remeasureDynamic();
    recordChanged();
}

QString ManagerEngine::searchWaitText() const
{
    if (!m_filterNewWaits && !m_import.waitingForSearch())
        return {};
    // When no build progress is known, 1.0 is used.
    return searchPreparingText(m_library.searchBuildProgress().value_or(1.0));
}

void ManagerEngine::afterSearch()
{
    countNow();
    m_import.remeasureDynamic();
    recordChanged();
}

void ManagerEngine::reset()
{
    if (playing())
        return;
    // A named record is saved before the reopen, and the count is taken both before and after.
    saveWhenNamed();
    countNow();
    m_library.reopen();
    m_library.setFiltered(false);
    countNow();
    m_import.remeasureDynamic();
    recordChanged();
}

void ManagerEngine::removeItem()
{
    if (playing() || m_library.isEmpty() || !m_prompter.confirm())
        return;
    m_library.deleteRecord();
    countNow();
    // The import re-measures only when the record now shown has a file name.
    if (!m_library.isEmpty() && !m_library.fieldText(QStringLiteral("MPNAME")).isEmpty())
        m_import.remeasureDynamic();
    recordChanged();
}

void ManagerEngine::saveItem()
{
    if (playing())
        return;
    saveWhenNamed();
    countNow();
    notifyChanged();
}

bool ManagerEngine::exit()
{
    m_library.setFiltered(false);
    if (!m_library.isEmpty()) {
        m_library.edit();
        m_library.post();
    }
    // The record is posted whatever the answer; only the close decision comes from the prompt.
    return m_prompter.confirm();
}

bool ManagerEngine::saveWhenNamed()
{
    // A record without MPNAME is not saved, and the result is false.
    if (m_library.isEmpty() || m_library.fieldText(QStringLiteral("MPNAME")).isEmpty())
        return false;
    m_library.edit();
    m_library.post();
    return true;
}

QString ManagerEngine::acceptTypeText(const QString& text)
{
    // A text over 12 characters is refused, and the combo gets back the last accepted text.
    if (text.size() > kTypeWidth)
        return m_acceptedTypeText;
    m_acceptedTypeText = text;
    return text;
}

void ManagerEngine::addType(const QString& text)
{
    // An existing type is not added twice, but the file is still written.
    if (!m_types.contains(text))
        m_types = sortItemTypes(m_types << text);
    writeTypes();
}

void ManagerEngine::removeType(const QString& text)
{
    if (!m_prompter.confirm())
        return;
    // removeOne removes only the first matching entry.
    m_types.removeOne(text);
    writeTypes();
}

void ManagerEngine::writeTypes()
{
    try {
        writeItemTypes(QDir(m_dataFolder).filePath(QString::fromLatin1(library::kTypesFileName)),
                       m_types);
    } catch (const Error& error) {
        m_notifier.error(error.text());
    }
    notifyChanged();
}

void ManagerEngine::writeTag()
{
    // The player is unloaded before the file is rewritten and renamed over.
    m_player.setUrl(QString());
    const QString file = currentFile();
    // An empty path fails this check as well, so records without a file are skipped.
    if (!isMp3Name(file))
        return;
    try {
        AudioInfo info;
        info.loadFromFile(file);
        Id3v1Tag& tag = info.tag();
        // Empty record fields go into the tag as "Not Set"; setField cuts each text to its field's
        // width.
        const auto field = [this](const char* name) {
            return orNotSet(m_library.fieldText(QString::fromLatin1(name)),
                            QStringLiteral("Not Set"));
        };
        tag.setField(Id3v1Tag::Field::Artist, field("ARTIST"));
        tag.setField(Id3v1Tag::Field::Title, field("TITLE"));
        tag.setField(Id3v1Tag::Field::Year,
                     orNotSet(m_library.fieldText(QStringLiteral("YEAR")), QStringLiteral("2002")));
        tag.setField(Id3v1Tag::Field::Comment, field("COMMENT"));
        tag.setField(Id3v1Tag::Field::Album, field("ALBUM"));
        tag.writeToFile(file);
        tag.readFromFile(file);
    } catch (const Error& error) {
        m_notifier.error(error.text());
    }
}

void ManagerEngine::pathFailure(const QString& path)
{
    notifyChanged();
    if (m_showPathFailure)
        m_showPathFailure(path);
}

void ManagerEngine::rowsChanged()
{
    recordChanged();
    // After the import changes rows, the go-to point comes from the import rather than from the
    // end-minus-20 rule that recordChanged applies.
    m_marks.gotoPosition = m_import.gotoSeconds();
    notifyChanged();
}

void ManagerEngine::importFinished(int count)
{
    m_itemCount = count;
    recordChanged();
    m_marks.gotoPosition = m_import.gotoSeconds();
    notifyChanged();
}

} // namespace kelvo
