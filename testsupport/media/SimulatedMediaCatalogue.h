#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace kelvo {

// What a simulated player finds behind one URL.
struct SimulatedMedia
{
    // The length in seconds; unset: read from the file's header.
    std::optional<double> durationSeconds;
    // Opening fails with this text.
    QString openError;
    // The failure shows this long after the URL was set, as GStreamer reports it from its
    // streaming thread; until then the file seems to load and start.
    std::int64_t openErrorDelayMs = 0;
    // The length reads 0 until this long after the URL was set.
    std::int64_t durationDelayMs = 0;
    // play() reports transitioning this long before playing; unset: the catalogue's setting
    // at the time of play().
    std::optional<std::int64_t> startLatencyMs;
};

// The files the simulated players of one test know by URL; others are read from disk.
class SimulatedMediaCatalogue
{
public:
    void add(const QString& url, SimulatedMedia media) { m_media.insert(url, std::move(media)); }
    std::optional<SimulatedMedia> find(const QString& url) const;

    void setStartLatencyMs(std::int64_t ms) { m_startLatencyMs = ms; }
    std::int64_t startLatencyMs() const { return m_startLatencyMs; }

private:
    QHash<QString, SimulatedMedia> m_media;
    std::int64_t m_startLatencyMs = 0;
};

} // namespace kelvo
