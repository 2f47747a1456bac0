// A song-information text as any local program may send it, and a caption
// template as the settings may hold it (parts split by the mark; without a
// second part the default template): the song is parsed, its derived fields
// are added and the template is expanded as a title update does it. The
// song's lines as a studio renders them read back as the same lines.
#include "broadcaster/model/SongTemplates.h"
#include "fuzz/FuzzInput.h"
#include "studio_common/SongInfoMini.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

using Lines = QList<std::pair<QString, QString>>;

Lines linesOf(const kelvo::ISongInfo& song)
{
    Lines lines;
    for (int i = 0; i < song.Count(); ++i)
        lines.append({song.GetName(i), song.GetValue(song.GetName(i))});
    return lines;
}

// A song's text is read into a song that starts with the line ID=-1: the
// rendered lines must read back as they do when set on such a song.
void checkRoundTrip(const kelvo::ISongInfo& song)
{
    kelvo::SongInfoMini rendered;
    const kelvo::SongInfoPtr expected = kelvo::ParseSongInfo(QString(), u'&');
    for (const auto& [name, value] : linesOf(song)) {
        rendered.setValue(name, value);
        expected->SetValue(name, value);
    }
    if (linesOf(*kelvo::ParseSongInfo(rendered.queryString(), u'&')) != linesOf(*expected))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = kelvo::fuzz::splitParts(data, size, 2);
    const QString templ =
        parts.size() > 1 ? QString::fromUtf8(parts[1]) : QStringLiteral("$combine$");
    const kelvo::SongInfoPtr song = kelvo::ParseSongInfo(QString::fromUtf8(parts[0]), u'&');
    checkRoundTrip(*song);
    song->GetID();
    song->GetDuration();
    kelvo::ExpandSongTemplate(*song, templ);
    return 0;
}
