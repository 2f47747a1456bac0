// A song-information text as any local program may send it, and a caption
// template as the settings may hold it (parts split by the mark; without a
// second part the default template): the song is parsed, its derived fields
// are added and the template is expanded as a title update does it.
#include "broadcaster/model/SongTemplates.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = kelvo::fuzz::splitParts(data, size, 2);
    const QString templ =
        parts.size() > 1 ? QString::fromUtf8(parts[1]) : QStringLiteral("$combine$");
    const kelvo::SongInfoPtr song = kelvo::ParseSongInfo(QString::fromUtf8(parts[0]), u'&');
    song->GetID();
    song->GetDuration();
    kelvo::ExpandSongTemplate(*song, templ);
    return 0;
}
