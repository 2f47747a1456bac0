#pragma once

#include "audio_manager/engine/LibraryNames.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

class Clock;
class Id3v1Tag;
class MediaPlayer;
class Notifier;
namespace dbase {
class Cursor;
}

// Brings a selection of audio files into the library, one file per tick of
// the 10 ms pump: the row takes the file's ID3v1 tag or placeholder texts
// and default marks, and is added and saved at once when the player has
// reported the file's length. The same player measures "Dynamic" items again.
class BatchImport
{
public:
    static constexpr int kMaxMeasureTicks = 500;

    // What the window must do for the import; called from inside a tick,
    // with the import's state already set.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The file at path lies under none of the three audio folders: the
        // import is over.
        virtual void pathFailure(const QString& path) = 0;
        // A measurement changed the current row.
        virtual void rowsChanged() = 0;
        // The import ended; the view shows the imported type and holds count rows.
        virtual void importFinished(int count) = 0;
    };

    BatchImport(dbase::Cursor& library, MediaPlayer& player, const Clock& clock, Notifier& notifier,
                Listener& listener);

    void setAudioFolders(const QStringList& folders) { m_audioFolders = folders; }
    const QStringList& audioFolders() const { return m_audioFolders; }
    // The type the next import gives its rows ("New" when empty).
    void setNewType(const QString& type) { m_newType = type; }
    const QString& newType() const { return m_newType; }

    // Takes the paths in the order given; the last is dropped when it names
    // no file.
    void start(const QStringList& paths);
    // The tick of the 10 ms pump.
    void tick();
    // The program closes: the file being measured gets no row, nor do the
    // files after it. Returns what the log says of it, empty when no import
    // was cut short.
    QString stop();

    // Whether the library holds a row with this MPNAME, ignoring case. The
    // filter is off again afterwards; the case-insensitive option stays.
    // The answer is the filter's, found without a pass over the library.
    bool itemExists(const QString& mpname);
    // Rows in the current view; with none the filter goes off and a
    // "Dynamic" row then current is measured again.
    int countItems();
    // Measures the current row again when its type is "Dynamic".
    void remeasureDynamic();
    // Measures the current row again whatever its type.
    void measureCurrent();

    bool running() const { return m_running; }
    bool measuring() const { return m_measuring; }
    bool dynamicMeasuring() const { return m_dynamicMeasuring; }
    // Progress: files taken so far, of how many, and the label's text.
    int progress() const { return m_index; }
    int progressMaximum() const { return m_last + 1; }
    QString progressText() const;
    // The import is over, and the view of the imported type waits for the
    // library's search file, which is being built: a pass over every row of
    // a large library would freeze the window. The ticks go on meanwhile.
    bool waitingForSearch() const { return m_waitingForSearch; }
    // The goto mark after a measurement: the length less 20 s, or 0.
    int gotoSeconds() const { return m_gotoSeconds; }

private:
    void measureDynamic();
    void finish();
    void takeNext();
    void addRow(const QString& path);
    // The tag's texts, or placeholders without a tag.
    void fillFromTag(const Id3v1Tag* tag);
    void measure();
    // The imported file's length once the player has played it, 0 until then.
    double playedLength();
    void storeOrEnd();
    void reject(const QString& text);
    // MPNAME of a path: the part after the first audio folder that is a
    // real prefix of it and holds the file; empty when there is none.
    QString relativeName(const QString& path) const;
    QString resolve(const QString& mpname) const;
    bool saveWhenNamed();

    dbase::Cursor& m_library;
    MediaPlayer& m_player;
    const Clock& m_clock;
    Notifier& m_notifier;
    Listener& m_listener;
    QStringList m_audioFolders;
    QString m_newType = QStringLiteral("New");

    QStringList m_paths;
    bool m_running = false;
    int m_index = 0;
    int m_last = -1;
    bool m_measureDone = true;
    int m_measureTicks = 0;
    bool m_measuring = false;
    QString m_importName;
    // MPEG files refused for a duration of 0, named when the import ends.
    QStringList m_damagedNames;
    bool m_finishRequest = false;
    bool m_waitingForSearch = false;
    bool m_dynamicMeasuring = false;
    int m_gotoSeconds = 0;
    struct Field
    {
        QString name;
        QString text;
    };
    // The row of the file being measured, stored whole once its length is known.
    QList<Field> m_row;
    // Built at a batch's first duplicate check, kept while its rows are added.
    LibraryNames m_names;
};

} // namespace kelvo
