#pragma once

#include "studio_common/IBroadcasterLink.h"
#include "studio_common/ISendrixApi.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// Decides once whether a studio links to the broadcaster (its line of the
// switch file reads "TRUE" and the broadcaster's program lies beside the
// studio's), then announces each song that differs from the last one sent.
// A link that could not be made is tried again as a later song starts, a
// bounded number of times; the operator is told of the first failure only.
// When the broadcaster it linked goes (a crash), the link is made again at
// once, reference first and then the song on air, so that the broadcaster
// the bus starts keeps running; the operator is told when it is back.
class BroadcasterLink final : public IBroadcasterLink
{
public:
    // Attempts at the link in one run, the first one included; a song the
    // linked broadcaster took starts the count again.
    static constexpr int kLinkAttempts = 10;

    struct Settings
    {
        QString switchFile;     // Plugins.ini in the suite root
        int switchLine = 0;     // counted from 1
        QString sendrixProgram; // the broadcaster's executable
        std::function<std::unique_ptr<ISendrixApi>()> createApi;
        // Shown once, when the automation object cannot be created or the
        // switch file cannot be read.
        std::function<void(const QString&)> reportError;
        // The plug-ins dialog's broadcaster button follows this.
        std::function<void(bool on)> linkChanged;
        // Shown once each time the broadcaster is back after it went.
        std::function<void(const QString&)> reportRestart;
    };

    explicit BroadcasterLink(Settings settings);

    void connectBroadcaster() override;
    void sendSongChange(const QString& artist, const QString& title, const QString& type,
                        const QString& durationText) override;
    // Linked, or still trying to link.
    bool broadcasterOn() const override
    {
        return m_state == State::Linking || m_state == State::Linked;
    }
    void showBroadcaster() override;
    void release() override;

    // The switch file's line, compared whole and case-sensitively with "TRUE";
    // false when there is no file. Throws kelvo::Error when the file is there
    // but cannot be read or is larger than a settings file.
    static bool switchLineOn(const QString& switchFile, int line);

private:
    enum class State
    {
        Off,     // not wanted, or released
        Linking, // the automation object is being created
        Linked,
        Failed, // tried again as the next song starts, while attempts remain
    };

    struct Song
    {
        QString artist;
        QString title;
        QString type;
        bool operator==(const Song&) const = default;
    };

    struct Announcement
    {
        Song song;
        QString text;
    };

    void link();
    void linked();
    void linkFailed(const QString& error);
    // The broadcaster that held the reference went.
    void lost();
    void send(const Announcement& announcement);

    Settings m_settings;
    std::unique_ptr<ISendrixApi> m_api;
    // The client of a broadcaster that went, kept while its own callbacks
    // may still be running.
    std::unique_ptr<ISendrixApi> m_retired;
    bool m_relinking = false;
    State m_state = State::Off;
    int m_attempts = 0;
    bool m_failureReported = false;
    // Songs started while the link is being made: sent once it is.
    std::vector<Announcement> m_waiting;
    // The song last handed to the broadcaster, counted from the moment the
    // call goes out; and the last one it confirmed, which a failed call
    // falls back to.
    Song m_announced;
    Song m_confirmed;
    // The last announcement sent, for a broadcaster linked again.
    std::optional<Announcement> m_onAir;
};

} // namespace kelvo
