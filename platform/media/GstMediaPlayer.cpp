/*
 * Plays one audio file at a time through a GStreamer pipeline built for that file: uridecodebin
 * feeds audioconvert, audioresample and volume, which lead into the configured output. setUrl
 * drops the old pipeline, builds the new one and prerolls it in PAUSED. Every public call first
 * drains the bus through pollBus, and handleMessage turns errors, end of stream, async-done and
 * state changes into the flags m_prerolled, m_playing and m_failed and into the pending seeks. A
 * seek or play() asked for before the preroll is only recorded, and onPrerolled applies it. Once
 * fail has run, usable() is false and the player reads as Undefined until the next setUrl.
 */
#include "platform/media/GstMediaPlayer.h"

#include "platform/core/Error.h"

#include <QFile>
#include <algorithm>
#include <gst/audio/streamvolume.h>
#include <gst/gst.h>

namespace kelvo {
namespace {

// Takes ownership of error and frees it after copying its message. A null error gives the empty
// text, which fail() replaces with its generic message.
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

// TRUE ghosts the description's unlinked pads, so the whole bin can be linked as one element. A
// null bin throws with GStreamer's reason. An error reported alongside a bin that was still built
// is only freed.
GstElement* parseSink(const QString& description)
{
    GError* error = nullptr;
    GstElement* sink =
        gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!sink)
        throw Error(QStringLiteral("The audio output \"%1\" cannot be created: %2")
                        .arg(description, takeErrorText(error)));
    if (error)
        g_error_free(error);
    return sink;
}

// Throws, naming the factory, when GStreamer cannot make the element.
GstElement* makeElement(const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        throw Error(QStringLiteral("The GStreamer element \"%1\" is missing.")
                        .arg(QString::fromLatin1(factory)));
    return element;
}

// The decoder's audio pad appears once the file's type is known.
void linkDecodedAudio(GstElement*, GstPad* pad, gpointer convert)
{
    // The converter has a single input, so only the first decoded pad gets linked and any later
    // one is left unlinked. The pad reference taken here is dropped at the end.
    GstPad* input = gst_element_get_static_pad(GST_ELEMENT(convert), "sink");
    if (!gst_pad_is_linked(input))
        gst_pad_link(pad, input);
    gst_object_unref(input);
}

} // namespace

// A start that fails throws with GStreamer's own text.
GstMediaPlayer::GstMediaPlayer(const QString& sinkDescription) : m_sinkDescription(sinkDescription)
{
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error))
        throw Error(QStringLiteral("GStreamer cannot start: %1").arg(takeErrorText(error)));
    // The output is checked now; each file gets a pipeline of its own.
    gst_object_unref(parseSink(sinkDescription));
}

GstMediaPlayer::~GstMediaPlayer()
{
    dropPipeline();
}

// The pipeline goes to NULL before it is unreferenced, so the file and the output are released
// first. The volume element belongs to the bin, so its pointer is cleared along with the bin, and
// setVolume then only stores the value.
void GstMediaPlayer::dropPipeline()
{
    if (!m_pipeline)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    m_volumeElement = nullptr;
}

// A new pipeline per file, decoder, converters, volume and output: playbin,
// given one file after another, keeps a few kilobytes of every file it
// played for as long as the process runs.
void GstMediaPlayer::buildPipeline(const QString& uri)
{
    // The output is parsed anew for every file, so no two pipelines share a sink instance. Each
    // element belongs to the bin once it has been added, and a throw part-way leaves m_pipeline
    // set, so the next dropPipeline still releases it.
    GstElement* sink = parseSink(m_sinkDescription);
    m_pipeline = gst_pipeline_new(nullptr);
    gst_bin_add(GST_BIN(m_pipeline), sink);
    GstElement* decoder = makeElement("uridecodebin");
    gst_bin_add(GST_BIN(m_pipeline), decoder);
    // chain[0] receives the decoded audio through pad-added, and chain[2] is the volume element
    // that feeds the sink.
    GstElement* chain[3] = {};
    const char* factories[3] = {"audioconvert", "audioresample", "volume"};
    for (int i = 0; i < 3; ++i) {
        chain[i] = makeElement(factories[i]);
        gst_bin_add(GST_BIN(m_pipeline), chain[i]);
    }
    // These links can be made now. The decoder's pad exists only once the file's type is known, so
    // it is linked later, in linkDecodedAudio. A failure here means the output accepts no raw
    // audio.
    if (!gst_element_link_many(chain[0], chain[1], chain[2], sink, nullptr))
        throw Error(
            QStringLiteral("The audio output \"%1\" takes no audio.").arg(m_sinkDescription));
    m_volumeElement = chain[2];
    // Applies the volume stored before this file, so a setVolume made with no pipeline still takes
    // effect.
    setVolume(m_volume);
    // Audio only: other streams of the file are neither decoded nor shown.
    GstCaps* audio = gst_caps_from_string("audio/x-raw");
    // With caps set to raw audio and expose-all-streams off, uridecodebin exposes only pads that
    // match audio.
    g_object_set(decoder, "uri", uri.toUtf8().constData(), "caps", audio, "expose-all-streams",
                 FALSE, nullptr);
    gst_caps_unref(audio);
    // The converter is handed over as user data; it lives in the same bin as the decoder.
    g_signal_connect(decoder, "pad-added", G_CALLBACK(linkDecodedAudio), chain[0]);
}

void GstMediaPlayer::setUrl(const QString& url)
{
    // The old file's pipeline goes with everything it posted.
    dropPipeline();
    // Every per-file field returns to its starting value, while m_volume carries over to the next
    // file.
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
    // With the empty text the pipeline stays null and usable() is false, so the player reads
    // Undefined with position and length 0.
    if (url.isEmpty())
        return;

    // A build error becomes the player's error rather than escaping. m_url stays set, so the state
    // reads Undefined and lastError() gives the reason.
    try {
        buildPipeline(uriFor(url));
    } catch (const Error& e) {
        fail(e.text());
        return;
    }
    // Prerolling in PAUSED learns the length and lets a cue-in seek land before any audio flows.
    const GstStateChangeReturn result = gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    // Picks up whatever is already on the bus, such as an error for a file that cannot be opened.
    pollBus();
    // A failure that posted no error message still gets a text, while a message already taken from
    // the bus keeps its more specific wording.
    if (result == GST_STATE_CHANGE_FAILURE && !m_failed)
        fail(QStringLiteral("The file cannot be opened: %1").arg(url));
}

void GstMediaPlayer::play()
{
    pollBus();
    // A second play() while the first is still pending or playing does nothing.
    if (!usable() || m_wantPlaying)
        return;
    m_wantPlaying = true;
    // Before the preroll only the wish is recorded, and onPrerolled starts playback. Until the
    // pipeline reports PLAYING, the state reads Transitioning.
    if (m_prerolled &&
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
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
    // The order matters. A seek held for the preroll reads as its target first, then a flushing
    // seek still in progress, and only then the pipeline's own answer. For example,
    // setPosition(2.0) made before the preroll reads 2.0 while the pipeline still sits at 0.
    if (m_seekBeforePreroll)
        return *m_seekBeforePreroll;
    if (m_seekInFlight)
        return *m_seekInFlight;
    if (!m_prerolled)
        return 0.0;
    gint64 ns = 0;
    // A failed or negative query, as can happen during a flushing seek, keeps the last known
    // position.
    if (gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &ns) && ns >= 0)
        m_lastPosition = double(ns) / GST_SECOND;
    return m_lastPosition;
}

void GstMediaPlayer::setPosition(double seconds)
{
    pollBus();
    if (!usable())
        return;
    // Negative targets become 0, while larger targets are passed on unchanged.
    seconds = std::max(0.0, seconds);
    // Before the preroll only the latest target is kept.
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
    // 0 means the length is not known yet; the query is retried on each call once the file has
    // prerolled.
    if (m_duration <= 0.0 && m_prerolled)
        queryDuration();
    return m_duration;
}

void GstMediaPlayer::setVolume(int volume)
{
    // For example, 150 is stored as 100 and -5 as 0. The value is stored even with no pipeline, so
    // buildPipeline can apply it to the next file.
    m_volume = std::clamp(volume, 0, 100);
    if (m_volumeElement)
        gst_stream_volume_set_volume(GST_STREAM_VOLUME(m_volumeElement),
                                     GST_STREAM_VOLUME_FORMAT_CUBIC, m_volume / 100.0);
}

PlayState GstMediaPlayer::playState()
{
    pollBus();
    if (!usable())
        return PlayState::Undefined;
    // m_playing becomes true only when the pipeline itself reports PLAYING, so the time between
    // play() and that report reads Transitioning.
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
    if (!m_pipeline)
        return;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // gst_bus_pop does not wait; the loop empties everything posted since the last call, including
    // the messages of child elements, which reach the pipeline's bus.
    while (GstMessage* message = gst_bus_pop(bus)) {
        handleMessage(message);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

void GstMediaPlayer::handleMessage(GstMessage* message)
{
    // After a failure every remaining message of this file is dropped, so an end of stream that
    // follows an error does not rewind.
    if (!usable())
        return;
    // Every element posts its own state changes, and only the pipeline's own changes count.
    const bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(m_pipeline);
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
        // The first ASYNC_DONE ends the preroll. Later ones end a flushing seek or the pause of a
        // rewind, and clearing m_seekInFlight lets position() read from the pipeline again.
        if (!m_prerolled)
            onPrerolled();
        else
            m_seekInFlight.reset();
        break;
    case GST_MESSAGE_STATE_CHANGED:
        // m_playing becomes true only here; rewind, fail and setUrl set it back to false.
        if (fromPipeline && m_wantPlaying) {
            GstState newState = GST_STATE_VOID_PENDING;
            gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
            // The pause of a seek while playing is not reported: the studios read any
            // player that is not playing as finished.
            if (newState == GST_STATE_PLAYING)
                m_playing = true;
        }
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        // A query that fails here keeps the length already known.
        queryDuration();
        break;
    default:
        break;
    }
}

void GstMediaPlayer::onPrerolled()
{
    // Set first, because seekTo and play need a prerolled pipeline.
    m_prerolled = true;
    queryDuration();
    // The held seek is sent before PLAYING, so playback starts at the cue-in point and no audio
    // from 0 is heard. Once it is reset, position() falls through to m_seekInFlight.
    if (m_seekBeforePreroll) {
        seekTo(*m_seekBeforePreroll);
        m_seekBeforePreroll.reset();
    }
    // A play() made during the preroll starts here.
    if (m_wantPlaying &&
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        fail(QStringLiteral("The file cannot be played: %1").arg(m_url));
}

void GstMediaPlayer::rewind()
{
    // Clears the wish to play and any held seek, so the next play() starts from 0.
    m_wantPlaying = false;
    m_playing = false;
    m_seekBeforePreroll.reset();
    m_lastPosition = 0.0;
    // Before the preroll the pipeline is still heading for position 0, and nothing needs to be
    // sought.
    if (!m_prerolled)
        return;
    // The pause comes before the seek, so the flush leaves the pipeline in PAUSED. Until the
    // seek's ASYNC_DONE arrives, position() reads 0 through m_seekInFlight.
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    seekTo(0.0);
}

void GstMediaPlayer::seekTo(double seconds)
{
    // For example, 1.5 s becomes 1 500 000 000 ns.
    const auto target = gint64(seconds * GST_SECOND);
    // FLUSH discards the audio already queued, and ACCURATE lands on the exact time rather than on
    // a nearby keyframe.
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, flags, target))
        m_seekInFlight = seconds;
    // Even when the seek is refused, the target is what position() reports until a query succeeds.
    m_lastPosition = seconds;
}

void GstMediaPlayer::queryDuration()
{
    gint64 ns = 0;
    // Only a positive answer is stored, so a failed query or a 0 never erases a known length.
    if (gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &ns) && ns > 0)
        m_duration = double(ns) / GST_SECOND;
}

void GstMediaPlayer::fail(const QString& text)
{
    m_failed = true;
    // The empty text, as from an error message without a GError, is replaced by a message naming
    // the file.
    m_error = text.isEmpty() ? QStringLiteral("The file cannot be played: %1").arg(m_url) : text;
    m_wantPlaying = false;
    m_playing = false;
    // Releases the file; the bus is flushed with it, so later messages of this file are gone.
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

} // namespace kelvo
