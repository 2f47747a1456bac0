#pragma once

#include "platform/media/MediaPlayer.h"

#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace kelvo {

// A player on a GStreamer pipeline of its own per file, audio only. It has no watch and no timer of
// its own: every public call first takes what the pipeline posted on its bus, so the owner's tick
// is the poll and state only ever changes on the calling thread.
//
// Volume follows a cubic curve: the stream gain is (volume / 100)^3, so 50 plays at 0.125
// (about -18 dB) and the studios' linear 0 to 1000 ramps sound even to the ear.
class GstMediaPlayer final : public MediaPlayer
{
public:
    // sinkDescription is a gst-launch description of the audio output, e.g. "autoaudiosink"
    // or "fakesink sync=true". Throws kelvo::Error when it cannot be built.
    explicit GstMediaPlayer(const QString& sinkDescription);
    ~GstMediaPlayer() override;
    GstMediaPlayer(const GstMediaPlayer&) = delete;
    GstMediaPlayer& operator=(const GstMediaPlayer&) = delete;

    void setUrl(const QString& url) override;
    QString url() const override { return m_url; }
    void play() override;
    void stop() override;
    double position() override;
    void setPosition(double seconds) override;
    double duration() override;
    void setVolume(int volume) override;
    int volume() const override { return m_volume; }
    PlayState playState() override;
    QString lastError() override;

private:
    void buildPipeline(const QString& uri);
    void dropPipeline();
    void pollBus();
    void handleMessage(GstMessage* message);
    void onPrerolled();
    void rewind();
    void seekTo(double seconds);
    void queryDuration();
    void fail(const QString& text);
    bool usable() const { return !m_url.isEmpty() && !m_failed; }

    QString m_sinkDescription;
    // Null until the first file, and for an empty one.
    GstElement* m_pipeline = nullptr;
    GstElement* m_volumeElement = nullptr;
    QString m_url;
    QString m_error;
    int m_volume = 100;
    bool m_failed = false;
    // The first preroll after setUrl has finished: the length is known and seeks are possible.
    bool m_prerolled = false;
    bool m_wantPlaying = false;
    bool m_playing = false;
    // A seek asked for before the preroll, applied as soon as it ends.
    std::optional<double> m_seekBeforePreroll;
    // A seek sent to the pipeline whose preroll has not finished yet.
    std::optional<double> m_seekInFlight;
    double m_duration = 0.0;
    double m_lastPosition = 0.0;
};

} // namespace kelvo
