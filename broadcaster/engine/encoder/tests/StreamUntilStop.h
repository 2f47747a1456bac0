#pragma once

#include "broadcaster/engine/encoder/EncoderServices.h"
#include "broadcaster/engine/encoder/IEncoder.h"
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/core/Clock.h"
#include "platform/core/MainLoop.h"
#include "platform/core/Random.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestEnvironment.h"

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

namespace kelvo::test {

// What an encoder is built with, on a manual clock and timers; the
// archive folder lies in the test's suite root.
struct ManualEncoderRig
{
    explicit ManualEncoderRig(const QString& programFolder = {})
        : services{clock,  streamers,     serials,
                   timers, programFolder, suiteRoot() + QStringLiteral("/archive")}
    {
    }

    ManualClock clock;
    ManualMainLoop loop;
    HttpWorker http{loop};
    StreamerFactory streamers{clock, http};
    OggSerialNumbers serials{Random(5)};
    ManualEncoderTimers timers;
    EncoderServices services;
};

// Points an Icecast 2 streamer's settings at a source server on 127.0.0.1.
inline void streamToLoopback(IConfigDoc& streamer, int port, const QString& mount)
{
    streamer.WriteInteger(QStringLiteral("version"), 1);
    streamer.WriteString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    streamer.WriteString(QStringLiteral("port"), QString::number(port));
    streamer.WriteString(QStringLiteral("password"), QStringLiteral("hackme"));
    streamer.WriteString(QStringLiteral("mount"), mount);
}

// Starts the encoder, waits (bounded) until the server took its login, then
// encodes the blocks and stops it.
inline ::testing::AssertionResult streamUntilStop(IEncoder& encoder, int blocks,
                                                  const std::function<QByteArray(int)>& block,
                                                  int patienceMs)
{
    encoder.Start(DefaultPCMFormat);
    if (!eventually([&] { return encoder.GetStatus() == QLatin1String("Encoding"); },
                    std::chrono::milliseconds(patienceMs)))
        return ::testing::AssertionFailure() << encoder.GetStatusText().toStdString();
    for (int i = 0; i < blocks; ++i) {
        const QByteArray pcm = block(i);
        encoder.Encode(reinterpret_cast<const std::uint8_t*>(pcm.constData()),
                       static_cast<std::int32_t>(pcm.size()));
    }
    encoder.Stop();
    return ::testing::AssertionSuccess();
}

} // namespace kelvo::test
