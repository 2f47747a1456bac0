/*
 * Records from an ALSA PCM. start opens the device non-blocking, sets its hardware parameters,
 * creates an eventfd to wake the reader, starts the PCM, and runs run on a thread. run collects
 * frames until a block of exactly blockBytes is full and hands it to the block callback. It
 * recovers from overruns and reports any other error through failed. stop sets the flag, signals
 * the eventfd, joins the thread, and only then closes the PCM and the eventfd.
 */
#include "platform/capture/AlsaSource.h"

#include "platform/core/ThreadName.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace kelvo {

namespace {

// Only 8-bit unsigned and 16-bit signed little-endian are mapped. Any other depth yields UNKNOWN,
// which configure turns into EINVAL.
snd_pcm_format_t alsaFormat(int bitsPerSample)
{
    switch (bitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

} // namespace

Error recordHandleError(int code)
{
    return Error(QStringLiteral("Problem creating record handle (Error# %1). Recording device "
                                "might be in use.")
                     .arg(code));
}

// A missing node (ENODEV, ENOENT, ENXIO) reads as no sound card. Every other code gets the
// device-in-use message.
Error openError(int code, const QString& device)
{
    if (code == ENODEV || code == ENOENT || code == ENXIO)
        return Error(QStringLiteral("No sound card to record from (tried %1).").arg(device));
    return recordHandleError(code);
}

AlsaSource::~AlsaSource()
{
    stop();
}

void AlsaSource::start(const CaptureSettings& settings, Callbacks callbacks)
{
    // A running thread and an open handle from an earlier start are released first.
    stop();
    const std::string name = m_pcmName.toStdString();
    if (int err = snd_pcm_open(&m_pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
        err < 0) {
        m_pcm = nullptr;
        // ALSA returns negative errno values, so the code is negated before it is reported.
        throw openError(-err, QStringLiteral("\"%1\"").arg(m_pcmName));
    }
    try {
        configure(settings);
        m_stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_stopEvent < 0)
            throw recordHandleError(errno);
        if (snd_pcm_start(m_pcm) < 0)
            throw Error(QStringLiteral("Start error"));
    } catch (...) {
        closeDevice();
        throw;
    }
    // Cleared here because the previous stop left it set.
    m_stopping = false;
    m_thread = std::thread(&AlsaSource::run, this, settings, std::move(callbacks));
}

void AlsaSource::configure(const CaptureSettings& settings)
{
    const snd_pcm_format_t format = alsaFormat(settings.format.bitsPerSample);
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    // Works in frames: 32768 bytes with 4-byte frames is 8192 frames per period, and 6 buffers
    // make 49152. The buffer always holds at least two periods.
    snd_pcm_uframes_t period = settings.blockBytes / settings.format.frameBytes();
    snd_pcm_uframes_t buffer = period * std::max(settings.bufferCount, 2);
    // Each step runs only while err is non-negative, so the first failure skips the rest and its
    // code is the one reported.
    int err = format == SND_PCM_FORMAT_UNKNOWN ? -EINVAL : snd_pcm_hw_params_any(m_pcm, hw);
    if (err >= 0)
        err = snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (err >= 0)
        err = snd_pcm_hw_params_set_format(m_pcm, hw, format);
    if (err >= 0)
        err = snd_pcm_hw_params_set_channels(m_pcm, hw, settings.format.channels);
    if (err >= 0)
        err = snd_pcm_hw_params_set_rate(m_pcm, hw, settings.format.sampleRate, 0);
    // The device's own period and buffer sizes only need to be near ours:
    // the reader assembles blocks of exactly the asked size.
    if (err >= 0)
        err = snd_pcm_hw_params_set_period_size_near(m_pcm, hw, &period, nullptr);
    if (err >= 0)
        err = snd_pcm_hw_params_set_buffer_size_near(m_pcm, hw, &buffer);
    if (err >= 0)
        err = snd_pcm_hw_params(m_pcm, hw);
    if (err >= 0)
        err = snd_pcm_prepare(m_pcm);
    if (err < 0)
        throw recordHandleError(-err);
}

void AlsaSource::stop()
{
    if (m_thread.joinable()) {
        m_stopping = true;
        const std::uint64_t one = 1;
        // This write wakes the poll in run. The flag makes the loop exit even if poll never
        // blocked.
        [[maybe_unused]] auto written = write(m_stopEvent, &one, sizeof one);
        m_thread.join();
    }
    closeDevice();
}

void AlsaSource::closeDevice()
{
    if (m_pcm) {
        // Discards frames still buffered before the handle is closed.
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
    if (m_stopEvent >= 0) {
        close(m_stopEvent);
        m_stopEvent = -1;
    }
}

void AlsaSource::run(CaptureSettings settings, Callbacks callbacks)
{
    nameCurrentThread(QStringLiteral("capture"));
    const int frameBytes = settings.format.frameBytes();
    const snd_pcm_uframes_t blockFrames = settings.blockBytes / frameBytes;
    QByteArray block(int(blockFrames) * frameBytes, Qt::Uninitialized);
    snd_pcm_uframes_t filled = 0;

    const int deviceFds = snd_pcm_poll_descriptors_count(m_pcm);
    // fds[0] is the stop event and the device's descriptors follow it. A negative count from ALSA
    // adds no slots for the device.
    std::vector<pollfd> fds(std::max(deviceFds, 0) + 1);
    fds[0] = {m_stopEvent, POLLIN, 0};
    snd_pcm_poll_descriptors(m_pcm, fds.data() + 1, deviceFds);

    while (!m_stopping) {
        const snd_pcm_sframes_t got =
            snd_pcm_readi(m_pcm, block.data() + filled * frameBytes, blockFrames - filled);
        if (got > 0) {
            filled += got;
            if (filled == blockFrames) {
                // A full block is delivered. A fresh buffer is then allocated so the block just
                // handed out is not written into.
                callbacks.block(block);
                block = QByteArray(int(blockFrames) * frameBytes, Qt::Uninitialized);
                filled = 0;
            }
            continue;
        }
        // EPIPE is an overrun and ESTRPIPE a suspend. Recover is told to stay silent, and a
        // failure to recover ends the thread through failed.
        if (got == -EPIPE || got == -ESTRPIPE) {
            // The reader fell behind: the device stopped; start it again
            // and go on with fresh audio.
            if (int err = snd_pcm_recover(m_pcm, int(got), 1); err < 0) {
                callbacks.failed(QString::fromLocal8Bit(snd_strerror(err)));
                return;
            }
            // The stream is started again because recovery leaves it prepared but not running.
            snd_pcm_start(m_pcm);
            callbacks.overrun();
            continue;
        }
        // EAGAIN, or a read of zero frames, means no data yet, so the loop goes on to poll instead
        // of failing.
        if (got < 0 && got != -EAGAIN) {
            callbacks.failed(QString::fromLocal8Bit(snd_strerror(int(got))));
            return;
        }
        for (pollfd& fd : fds)
            fd.revents = 0;
        // Waits with no timeout for audio or the stop event. An interrupted poll just loops and
        // rechecks the flag.
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            callbacks.failed(QString::fromLocal8Bit(strerror(errno)));
            return;
        }
    }
}

} // namespace kelvo
