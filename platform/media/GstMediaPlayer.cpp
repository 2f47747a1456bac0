#include "platform/media/GstMediaPlayer.h"

#include "platform/core/Error.h"

#include <QFile>
#include <algorithm>
#include <gst/audio/streamvolume.h>
#include <gst/gst.h>

namespace kelvo {
namespace {

// playbin's own flag values; its flags type is not in the public headers.
constexpr guint kPlayFlagAudio = 1u << 1;
constexpr guint kPlayFlagSoftVolume = 1u << 4;

QString takeErrorText(GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return text;
}

QString uriFor(const QString& url)
{
    if (url.contains(QLatin1String("://")))
        return url;
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(QFile::encodeName(url).constData(), &error);
    if (error)
        g_error_free(error);
    const QString text = uri ? QString::fromUtf8(uri) : QString();
    g_free(uri);
    return text;
}

} // namespace

GstMediaPlayer::GstMediaPlayer(const QString& sinkDescription)
{
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error))
        throw Error(QStringLiteral("GStreamer cannot start: %1").arg(takeErrorText(error)));

    GstElement* sink =
        gst_parse_bin_from_description(sinkDescription.toUtf8().constData(), TRUE, &error);
    if (!sink)
        throw Error(QStringLiteral("The audio output \"%1\" cannot be created: %2")
                        .arg(sinkDescription, takeErrorText(error)));
    if (error)
        g_error_free(error);

    m_playbin = gst_element_factory_make("playbin", nullptr);
    if (!m_playbin) {
        gst_object_unref(sink);
        throw Error(QStringLiteral("The GStreamer element \"playbin\" is missing."));
    }
    g_object_set(m_playbin, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, "audio-sink", sink,
                 nullptr);
    setVolume(m_volume);
}

GstMediaPlayer::~GstMediaPlayer()
{
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    gst_object_unref(m_playbin);
}

void GstMediaPlayer::setUrl(const QString& url)
{
    // Going to NULL flushes the bus, so nothing the old file posted can reach the new one.
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    m_url = url;
    m_error.clear();
    m_failed = false;
    m_prerolled = false;
    m_wantPlaying = false;
    m_playing = false;
    m_seekBeforePreroll.reset();
    m_seekInFlight.reset();
    m_duration = 0.0;
    m_lastPosition = 0.0;
    if (url.isEmpty())
        return;

    g_object_set(m_playbin, "uri", uriFor(url).toUtf8().constData(), nullptr);
    // Prerolling in PAUSED learns the length and lets a cue-in seek land before any audio flows.
    const GstStateChangeReturn result = gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    pollBus();
    if (result == GST_STATE_CHANGE_FAILURE && !m_failed)
        fail(QStringLiteral("The file cannot be opened: %1").arg(url));
}

void GstMediaPlayer::play()
{
    pollBus();
    if (!usable() || m_wantPlaying)
        return;
    m_wantPlaying = true;
    if (m_prerolled &&
        gst_element_set_state(m_playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        pollBus();
        if (!m_failed)
            fail(QStringLiteral("The file cannot be played: %1").arg(m_url));
    }
}

void GstMediaPlayer::stop()
{
    pollBus();
    if (usable())
        rewind();
}

double GstMediaPlayer::position()
{
    pollBus();
    if (!usable())
        return 0.0;
    if (m_seekBeforePreroll)
        return *m_seekBeforePreroll;
    if (m_seekInFlight)
        return *m_seekInFlight;
    if (!m_prerolled)
        return 0.0;
    gint64 ns = 0;
    if (gst_element_query_position(m_playbin, GST_FORMAT_TIME, &ns) && ns >= 0)
        m_lastPosition = double(ns) / GST_SECOND;
    return m_lastPosition;
}

void GstMediaPlayer::setPosition(double seconds)
{
    pollBus();
    if (!usable())
        return;
    seconds = std::max(0.0, seconds);
    if (m_prerolled)
        seekTo(seconds);
    else
        m_seekBeforePreroll = seconds;
}

double GstMediaPlayer::duration()
{
    pollBus();
    if (!usable())
        return 0.0;
    if (m_duration <= 0.0 && m_prerolled)
        queryDuration();
    return m_duration;
}

void GstMediaPlayer::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
    gst_stream_volume_set_volume(GST_STREAM_VOLUME(m_playbin), GST_STREAM_VOLUME_FORMAT_CUBIC,
                                 m_volume / 100.0);
}

PlayState GstMediaPlayer::playState()
{
    pollBus();
    if (!usable())
        return PlayState::Undefined;
    if (m_playing)
        return PlayState::Playing;
    return m_wantPlaying ? PlayState::Transitioning : PlayState::Stopped;
}

QString GstMediaPlayer::lastError()
{
    pollBus();
    return m_error;
}

void GstMediaPlayer::pollBus()
{
    GstBus* bus = gst_element_get_bus(m_playbin);
    while (GstMessage* message = gst_bus_pop(bus)) {
        handleMessage(message);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

void GstMediaPlayer::handleMessage(GstMessage* message)
{
    if (!usable())
        return;
    const bool fromPlaybin = GST_MESSAGE_SRC(message) == GST_OBJECT(m_playbin);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        fail(takeErrorText(error));
        break;
    }
    case GST_MESSAGE_EOS:
        // The end of the file: stopped at the start, still loaded, length unchanged.
        rewind();
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (!m_prerolled)
            onPrerolled();
        else
            m_seekInFlight.reset();
        break;
    case GST_MESSAGE_STATE_CHANGED:
        if (fromPlaybin && m_wantPlaying) {
            GstState newState = GST_STATE_VOID_PENDING;
            gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
            // The pause of a seek while playing is not reported: the studios read any
            // player that is not playing as finished.
            if (newState == GST_STATE_PLAYING)
                m_playing = true;
        }
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        queryDuration();
        break;
    default:
        break;
    }
}

void GstMediaPlayer::onPrerolled()
{
    m_prerolled = true;
    queryDuration();
    if (m_seekBeforePreroll) {
        seekTo(*m_seekBeforePreroll);
        m_seekBeforePreroll.reset();
    }
    if (m_wantPlaying &&
        gst_element_set_state(m_playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        fail(QStringLiteral("The file cannot be played: %1").arg(m_url));
}

void GstMediaPlayer::rewind()
{
    m_wantPlaying = false;
    m_playing = false;
    m_seekBeforePreroll.reset();
    m_lastPosition = 0.0;
    if (!m_prerolled)
        return;
    gst_element_set_state(m_playbin, GST_STATE_PAUSED);
    seekTo(0.0);
}

void GstMediaPlayer::seekTo(double seconds)
{
    const auto target = gint64(seconds * GST_SECOND);
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (gst_element_seek_simple(m_playbin, GST_FORMAT_TIME, flags, target))
        m_seekInFlight = seconds;
    m_lastPosition = seconds;
}

void GstMediaPlayer::queryDuration()
{
    gint64 ns = 0;
    if (gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns) && ns > 0)
        m_duration = double(ns) / GST_SECOND;
}

void GstMediaPlayer::fail(const QString& text)
{
    m_failed = true;
    m_error = text.isEmpty() ? QStringLiteral("The file cannot be played: %1").arg(m_url) : text;
    m_wantPlaying = false;
    m_playing = false;
    // Releases the file; the bus is flushed with it, so later messages of this file are gone.
    gst_element_set_state(m_playbin, GST_STATE_NULL);
}

} // namespace kelvo
