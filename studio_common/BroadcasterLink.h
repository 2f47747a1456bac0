#pragma once

#include "studio_common/IBroadcasterLink.h"
#include "studio_common/ISendrixApi.h"

#include <functional>
#include <memory>

namespace kelvo {

// Decides once whether a studio links to the broadcaster (its line of the
// switch file reads "TRUE" and the broadcaster's program lies beside the
// studio's), then announces each song that differs from the last one sent.
class BroadcasterLink final : public IBroadcasterLink
{
public:
    struct Settings
    {
        QString switchFile;     // Plugins.ini in the suite root
        int switchLine = 0;     // counted from 1
        QString sendrixProgram; // the broadcaster's executable
        std::function<std::unique_ptr<ISendrixApi>()> createApi;
        // Shown once, when the automation object cannot be created.
        std::function<void(const QString&)> reportError;
        // The plug-ins dialog's broadcaster button follows this.
        std::function<void(bool on)> linkChanged;
    };

    explicit BroadcasterLink(Settings settings);

    void connectBroadcaster() override;
    void sendSongChange(const QString& artist, const QString& title, const QString& type,
                        const QString& durationText) override;
    bool broadcasterOn() const override { return m_on; }
    void showBroadcaster() override;
    void release() override;

    // The switch file's line, compared whole and case-sensitively with "TRUE".
    static bool switchLineOn(const QString& switchFile, int line);

private:
    struct Song
    {
        QString artist;
        QString title;
        QString type;
        bool operator==(const Song&) const = default;
    };

    void linkFailed(const QString& error);

    Settings m_settings;
    std::unique_ptr<ISendrixApi> m_api;
    bool m_on = false;
    // The song last handed to the broadcaster, counted from the moment the
    // call goes out; and the last one it confirmed, which a failed call
    // falls back to.
    Song m_announced;
    Song m_confirmed;
};

} // namespace kelvo
