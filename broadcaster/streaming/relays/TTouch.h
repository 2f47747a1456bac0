#pragma once

#include "broadcaster/model/ISongInfo.h"
#include "broadcaster/streaming/relays/TMemberInfo.h"
#include "broadcaster/streaming/relays/TStation.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <pugixml.hpp>

namespace kelvo {

class HttpWorker;
class PostWeb;
class TRelayList;

// The directory client: announces the application, the member, the station,
// the song that just started and every active public relay in one "TOUCH"
// document, and takes the numbers the service assigns from its answer. The
// station's details and the song are spent only by a document that is
// posted; an answer other than 200 brings the details back for the next one.
// Main thread only.
class TTouch
{
public:
    // Levels: 0 failure while reading the answer, 1 error, 2 skipped, 3 success.
    using Reporter = std::function<void(const QString& text, int level)>;

    struct Directory
    {
        // host[:port] the document is posted to, at "/qor2/yp.php".
        QString host = QStringLiteral("www.tunefold.example");
        // Named where a station still has to register.
        QString site = QStringLiteral("www.tunefold.example");
    };

    TTouch(QString appName, QString version, Clock& clock, HttpWorker& http, Directory directory,
           QDateTime programStart);
    ~TTouch();
    TTouch(const TTouch&) = delete;
    TTouch& operator=(const TTouch&) = delete;

    TStation& station() { return m_station; }
    TMemberInfo& member() { return m_member; }
    void SetRelays(TRelayList* relays) { m_relays = relays; }
    void SetSong(SongInfoPtr song) { m_song = std::move(song); }
    const SongInfoPtr& GetSong() const { return m_song; }
    // Monotonic milliseconds of the clock when the last touch began.
    std::int64_t GetLastTouch() const { return m_lastTouch; }
    void SetReporter(Reporter reporter) { m_reporter = std::move(reporter); }

    void Touch();
    // The directory service's answer to the post.
    void OnPostDone(int code, const QString& text);

private:
    QByteArray buildDocument(bool withDetails, int& relaysWritten) const;
    // Reports the answer and returns the code it names (0 when unreadable).
    int answerCode(int code, const QString& text);
    // Takes the answer's numbers; returns its code. Throws on a bad number.
    int applyAnswer(const pugi::xml_node& root, int code, QString& text);
    void Report(const QString& text, int level);

    const QString m_appName;
    const QString m_version;
    Clock& m_clock;
    HttpWorker& m_http;
    const Directory m_directory;
    const QDateTime m_programStart;
    TStation m_station;
    TMemberInfo m_member;
    TRelayList* m_relays = nullptr;
    SongInfoPtr m_song;
    std::int64_t m_lastTouch;
    Reporter m_reporter;
    std::unique_ptr<PostWeb> m_post;
    // The post under way spent the station's changed flag.
    bool m_postCarriesDetails = false;
};

} // namespace kelvo
