// The item-type lists as the library manager, another program or a hand may
// have left them: Types.ini (the first part) and a rotation (the second: a
// "*.rot" file, AutofillTypes.ini and ShuffleTypes.ini share the format).
// Each reader gives the file's lines; the manager's order is a sorted copy;
// the shuffle options take a rotation of at most 100 steps and refuse a
// longer one whole; an autofill from the rotation over a small library ends.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "onair_studio/engine/shuffle/ShuffleRotation.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/LineFile.h"
#include "platform/core/Random.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Session.h"
#include "playlist_editor/engine/Autofill.h"
#include "playlist_editor/engine/AutofillSetup.h"
#include "studio_common/AudioItem.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/RotationMemory.h"

#include <QDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace kelvo;

constexpr qsizetype kRealisticTypes = 200;

struct Suite
{
    Suite()
        : session(dbase::AliasStore::inSuiteRoot(scratch.path(QStringLiteral("root"))), clock),
          cursor(session, QString(), path(library::kTableName))
    {
        QDir().mkpath(scratch.path(QStringLiteral("data")));
        session.createTable(path(library::kTableName), audioItemFieldDefs(), libraryIndexTags());
        cursor.setIndexName(QString::fromLatin1(library::kIndexTag));
        cursor.open();
        // Half-hour items: two draws fill the hour asked for.
        const char* const items[][2] = {
            {"Band", "Music"}, {"Other", "Music"}, {"Station", "Jingle"}, {"", "Report"}};
        for (const auto& [artist, type] : items) {
            AudioItem item;
            item.artist = QString::fromLatin1(artist);
            item.title = QStringLiteral("Title");
            item.type = QString::fromLatin1(type);
            item.time = QStringLiteral("00:30:00");
            cursor.insert();
            writeAudioItem(cursor, item);
            cursor.post();
        }
    }

    QString path(const char* name) const
    {
        return scratch.path(QStringLiteral("data/") + QString::fromLatin1(name));
    }

    fuzz::ScratchFolder scratch;
    ManualClock clock;
    dbase::Session session;
    dbase::Cursor cursor;
};

void checkSorted(const QStringList& types)
{
    QStringList sorted = sortItemTypes(types);
    if (!std::is_sorted(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }))
        std::abort();
    QStringList plain = types;
    std::sort(plain.begin(), plain.end());
    std::sort(sorted.begin(), sorted.end());
    if (plain != sorted)
        std::abort();
}

void checkShuffleOptions(const Suite& suite, const QStringList& types, const QStringList& rotation)
{
    QStringList steps{QStringLiteral("kept")};
    ShuffleRotation options(steps, [](const QString&) { return 2; });
    options.FormActivate(suite.path(""));
    if (options.types() != sortItemTypes(types))
        std::abort();
    const QString refusal = options.load(suite.path("Morning.rot"));
    const bool fits = rotation.size() <= RotationMemory::kLists;
    if (refusal.isEmpty() != fits || steps != (fits ? rotation : QStringList{"kept"}))
        std::abort();
}

void fill(Suite& suite, const QStringList& types, const QStringList& rotation, std::uint8_t flags)
{
    const QString working = suite.path("NewPlaylist.dbf");
    suite.session.createTable(working, audioItemFieldDefs());
    dbase::Cursor playlist(suite.session, QString(), working);
    playlist.open();
    // A fresh memory for each input, copied over the last one's storage:
    // a new megabyte at every run would cost more than the run itself.
    static const RotationMemory fresh;
    static RotationMemory memory;
    memory = fresh;
    Random random(flags);
    Autofill autofill(suite.cursor, playlist, memory, random, suite.path(library::kTypesFileName),
                      {rotation, types, 1, (flags & 1) != 0});
    PlaylistTime time;
    // A draw that adds nothing counts towards a whole idle turn; two that
    // add reach the hour. An empty rotation is filled from Types.ini.
    const qsizetype turn = std::max<qsizetype>(1, std::max(rotation.size(), types.size()));
    const qsizetype bound = 4 * (turn + 2);
    qsizetype draws = 0;
    while (!autofill.drawNext(time)) {
        if (++draws > bound)
            std::abort();
    }
    if (playlist.recordCount() > std::uint32_t(draws + 1))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Suite suite;
    const QList<QByteArray> parts = fuzz::splitParts(data, size, 2);
    const QByteArray typesFile = parts.value(0);
    const QByteArray rotationFile = parts.value(1);
    suite.scratch.put(QStringLiteral("data/Types.ini"), typesFile);
    suite.scratch.put(QStringLiteral("data/AutofillTypes.ini"), rotationFile);
    suite.scratch.put(QStringLiteral("data/Morning.rot"), rotationFile);
    const QStringList types = linefile::parse(typesFile);
    const QStringList rotation = linefile::parse(rotationFile);

    if (readItemTypes(suite.path(library::kTypesFileName), {QStringLiteral("built in")}) != types)
        std::abort();
    checkSorted(types);
    checkShuffleOptions(suite, types, rotation);

    AutofillSetup setup(suite.cursor, [&] { return suite.path(""); });
    setup.FormActivate();
    if (setup.types() != sortItemTypes(types) || setup.rotation() != rotation)
        std::abort();
    setup.removeAll();
    setup.loadRotation(suite.path("Morning.rot"));
    if (setup.rotation() != rotation)
        std::abort();

    // A rotation as long as the shuffle options take it, a type list as
    // long as a station keeps: longer ones only repeat their steps.
    if (rotation.size() <= RotationMemory::kLists && types.size() <= kRealisticTypes)
        fill(suite, types, rotation, size > 0 ? data[0] : 0);
    return 0;
}
