#pragma once

#include "audio_manager/engine/BatchImport.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {

class Prompter;

// The state and decisions of the manager's main window: the current
// record's marks, the preview player with its fades, navigation, the item
// types and the import. The window shows what this holds and forwards its
// events; both timers are methods here.
class ManagerEngine final : public BatchImport::Listener
{
public:
    // Slider positions, in whole seconds, shown for the current record.
    struct Marks
    {
        int maximum = 0;
        int fadeInLength = 0;
        int fadeOutLength = 0;
        int cueIn = 0;
        int cueOut = 0;
        int intro = 0;
        int gotoPosition = 0;
        int tracker = 0;
    };

    ManagerEngine(dbase::Cursor& library, MediaPlayer& player, const Clock& clock,
                  Notifier& notifier, Prompter& prompter);

    // Called after each refresh the window must show (record, count, import).
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    // Shows the path-failure notice for the file at path.
    void setPathFailure(std::function<void(const QString&)> show)
    {
        m_showPathFailure = std::move(show);
    }

    BatchImport& import() { return m_import; }
    dbase::Cursor& library() { return m_library; }

    // Steps of every activation once the tables are open and the paths read.
    void activated(const QStringList& audioFolders, const QString& dataFolder);
    // The window's type list: the built-in one, or Types.ini, sorted.
    const QStringList& types() const { return m_types; }

    // The shown record changed: the marks follow its fields.
    void recordChanged();
    const Marks& marks() const { return m_marks; }
    QString trackerText() const { return m_trackerText; }
    int itemCount() const { return m_itemCount; }
    // The file of the current record through the three audio folders.
    QString currentFile() const;

    void setCueIn(int seconds);
    void setCueOut(int seconds);
    void setIntro(int seconds);
    void setFadeInLength(int seconds);
    void setFadeOutLength(int seconds);
    void setGotoPosition(int seconds) { m_marks.gotoPosition = seconds; }
    void markAtTracker(int which);

    void start();
    void stop();
    void unloadPlayer();
    void gotoPosition();
    // The 100 ms tracker tick.
    void trackerTick();
    bool playing();
    int volume() const { return m_volume; }

    void prior();
    void next();
    // On a large library whose search file is being built the view waits
    // for it (the tracker tick asks again) rather than pass over every row.
    void filterNew();
    // What the window shows while a filter waits for the search file; empty otherwise.
    QString searchWaitText() const;
    void afterSearch();
    void reset();
    void removeItem();
    void saveItem();
    // Saves the record, then asks; true when the window should close.
    bool exit();

    // The text the type combo keeps: at most 12 characters.
    QString acceptTypeText(const QString& text);
    void addType(const QString& text);
    void removeType(const QString& text);

    // "Write to MP3 Tag": the record's texts into the file's tag.
    void writeTag();

    void pathFailure(const QString& path) override;
    void rowsChanged() override;
    void importFinished(int count) override;

private:
    void setVolume(int level);
    void notifyChanged();
    void countNow();
    void writeMark(const char* field, int seconds);
    void fadeTick();
    void writeTypes();
    bool saveWhenNamed();

    dbase::Cursor& m_library;
    MediaPlayer& m_player;
    Notifier& m_notifier;
    Prompter& m_prompter;
    BatchImport m_import;
    std::function<void()> m_changed;
    std::function<void(const QString&)> m_showPathFailure;
    QString m_dataFolder;
    QStringList m_types;
    // Why the types file was last refused; told once, as every activation
    // rereads the file and closing the message activates the window again.
    QString m_typesProblem;
    Marks m_marks;
    QString m_trackerText = QStringLiteral("00:00:00");
    QString m_acceptedTypeText;
    int m_itemCount = 0;
    bool m_countRequest = false;
    bool m_filterNewWaits = false;
    int m_volume = 0;
    bool m_fadeInActive = false;
    int m_fadeInLevel = 0;
    bool m_fadeOutActive = false;
    int m_fadeOutLevel = 0;
};

} // namespace kelvo
