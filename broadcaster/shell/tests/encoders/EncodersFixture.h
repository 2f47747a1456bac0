/*
 * Builds the real encoder side for window tests: the built-in encoder kinds, a recording kind and
 * a TEncoders_wrapper that owns the encoder list. Members are declared in dependency order,
 * because each is built from those above it (clock, loop, HTTP worker, streamer factory,
 * services), and m_wrapper is made last, in the constructor body. addRecording puts a recording
 * encoder into the list and hands it back, so tests can check what it was given.
 */
#pragma once

#include "broadcaster/engine/BuiltinEncoderPlugins.h"
#include "broadcaster/engine/TEncoders_wrapper.h"
#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "broadcaster/engine/encoder/tests/RecordingEncoder.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/shell/core/THeartBeat.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/sources/StreamerFactory.h"
#include "platform/capture/ManualSource.h"
#include "testsupport/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo::test {

// The encoder side as Sendrix builds it (the built-in kinds, the MP3
// drivers of the build) plus a kind that records what it is given.
class EncodersFixture
{
public:
    EncodersFixture()
    {
        // The recording kind's factory captures this and uses m_clock, which is already built
        // because members are initialised before the constructor body runs.
        std::vector<BuiltinPlugin> kinds = builtinEncoderPlugins(m_services);
        kinds.push_back({&recordingEncoderInfo,
                         [this] { return std::make_shared<RecordingEncoder>(m_clock); }});
        // Every input asks for a ManualSource, and the last callback ignores what it is given.
        m_wrapper = std::make_unique<TEncoders_wrapper>(
            suiteRoot() + QStringLiteral("/plugins"), std::move(kinds), m_streamers, m_loop,
            [](int) { return std::make_unique<ManualSource>(); }, [](const QString&) {});
        // m_settings is an in-memory document made from an empty path, so the list starts from a
        // fresh, empty section.
        m_wrapper->Load(*m_settings->GetSection(QStringLiteral("Qor")));
    }

    TEncoderList& encoders() { return m_wrapper->Encoders(); }

    // A recording encoder added to the list.
    std::shared_ptr<RecordingEncoder> addRecording()
    {
        // The encoder is added by its plugin GUID and then taken as the last list item, which is
        // the one just added.
        QString guid = QString::fromLatin1(RecordingEncoder::kInfo.GUID);
        EXPECT_TRUE(encoders().AddFromPlugin(guid, *m_settings->GetSection("scratch")));
        // dynamic_pointer_cast returns null if the last item is not a RecordingEncoder.
        return std::dynamic_pointer_cast<RecordingEncoder>(
            encoders().GetItem(encoders().Count() - 1));
    }

    SystemClock m_clock;
    QtMainLoop m_loop{qApp};
    HttpWorker m_http{m_loop};
    StreamerFactory m_streamers{m_clock, m_http};
    // A fixed seed makes the Ogg serial numbers the same on every run.
    OggSerialNumbers m_serials{Random(7)};
    ManualEncoderTimers m_timers;
    EncoderServices m_services{m_clock,
                               m_streamers,
                               m_serials,
                               m_timers,
                               QStringLiteral(KELVO_DRIVER_FOLDER),
                               suiteRoot() + QStringLiteral("/archive")};
    std::shared_ptr<TConfigDoc_XML> m_settings = std::make_shared<TConfigDoc_XML>(QString());
    THeartBeat m_heartBeat{m_clock, m_loop};
    std::unique_ptr<TEncoders_wrapper> m_wrapper;
};

} // namespace kelvo::test
