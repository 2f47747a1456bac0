/*
 * Reads an old Shoutcast server's HTML front page by picking numbers out of words in its status
 * sentence. Update fetches the server root. WebDone fails on any HTTP code other than 200 and on
 * the down notice, and otherwise runs parse, turning the Error it throws into a failure message.
 * The class has no settings of its own to load or save.
 */
#include "broadcaster/streaming/relays/TRelay_Shoutcast_old.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/RelayValues.h"
#include "broadcaster/streaming/relays/RelayXml.h"
#include "platform/core/Error.h"

#include <QStringList>

namespace kelvo {
namespace {

// The status line's words: Stream is up at 128 kbps with 3 of 32 listeners.
constexpr int kBitrateWord = 4;
constexpr int kViewersWord = 7;
constexpr int kLimitWord = 9;

} // namespace

TRelay_Shoutcast_old::TRelay_Shoutcast_old(const RelayServices& services) : TRelay(services)
{
    m_server = QStringLiteral("Shoutcast");
    m_format = QStringLiteral("MP3");
}

const PluginInfo* TRelay_Shoutcast_old::GetPluginInfo() const
{
    return shoutcastOldRelayInfo();
}

void TRelay_Shoutcast_old::Update()
{
    Fetch(QStringLiteral("http://%1:%2").arg(m_host, m_port));
}

void TRelay_Shoutcast_old::WebDone(int code, const QString& text)
{
    if (code != 200) {
        fail(FormatCodeText("%1: Error retrieving stats document (%2)", code, text));
        return;
    }
    if (text.contains(QLatin1String("Server is currently down"))) {
        fail(QStringLiteral("No encoder connected to server"));
        return;
    }
    try {
        parse(text);
    } catch (const Error& e) {
        fail(QStringLiteral("Error parsing stats document: ") + e.text());
    }
}

void TRelay_Shoutcast_old::parse(const QString& text)
{
    // When the phrase is missing, indexOf gives -1 and the slice starts at 0, so the words come
    // from the start of the page and the bounds check or the number defaults decide the outcome.
    const qsizetype start = std::max<qsizetype>(0, text.indexOf(QLatin1String("Stream is up at ")));
    QString line = text.mid(start, 100);
    line.remove(QLatin1String("<b>"), Qt::CaseInsensitive);
    line.remove(QLatin1String("</b>"), Qt::CaseInsensitive);
    QStringList words;
    // The line is split on single blanks, and the text after the last blank is never kept.
    // Example: "Stream is up at 128 kbps with 3 of 32 listeners " gives word 4 = 128, word 7 = 3
    // and word 9 = 32.
    for (qsizetype blank = line.indexOf(QLatin1Char(' ')); blank >= 0;
         blank = line.indexOf(QLatin1Char(' '))) {
        words.append(line.left(blank).trimmed());
        line = line.mid(blank + 1);
    }
    // With fewer than ten words, words[9] would be out of range, so the code throws instead and
    // WebDone reports the failure.
    if (words.size() <= kLimitWord)
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(kLimitWord));
    m_bitrate = StrToIntDef(words[kBitrateWord], 0);
    m_viewers = StrToIntDef(words[kViewersWord], 0);
    // A limit that does not read as a number becomes -1, while an unreadable bitrate or listener
    // count becomes 0.
    m_viewersMax = StrToIntDef(words[kLimitWord], -1);
    raiseHigh();
    succeed();
}

} // namespace kelvo
