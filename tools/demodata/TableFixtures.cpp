/*
 * Writes dBase tables for the demo and its tests. writeTable creates a table and appends rows
 * through Table; writeItemTable and writeSavedPlaylist turn AudioItems into text rows on top of
 * it. writeLargeLibrary bypasses Table and assembles the whole file in memory.
 */
#include "tools/demodata/TableFixtures.h"

#include "platform/core/AtomicFile.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/Table.h"
#include "studio_common/PlaylistTable.h"

namespace kelvo::demo {

void writeTable(const QString& path, const dbase::FieldDefs& fields,
                const std::vector<QStringList>& rows, const Clock& clock,
                const dbase::IndexTags& tags)
{
    // Creates the file with its index first, then reopens it exclusively for appending.
    dbase::Table::create(path, fields, clock, tags);
    dbase::Table table(path, dbase::OpenMode::Exclusive, clock);
    for (const QStringList& row : rows) {
        QByteArray record = table.blankRecord();
        // Texts beyond the last field are ignored, and fields without a text stay as blankRecord
        // left them.
        for (int i = 0; i < row.size() && i < int(fields.size()); ++i)
            table.putFieldText(record, i, row[i]);
        table.appendRecord(record);
    }
}

void writeItemTable(const QString& path, const std::vector<AudioItem>& items, const Clock& clock,
                    const dbase::IndexTags& tags)
{
    std::vector<QStringList> rows;
    for (const AudioItem& item : items) {
        const auto values = item.values();
        rows.emplace_back(values.begin(), values.end());
    }
    writeTable(path, audioItemFieldDefs(), rows, clock, tags);
}

void writeSavedPlaylist(const QString& path, const std::vector<AudioItem>& items,
                        const QString& name, const QString& fullTime, const Clock& clock)
{
    std::vector<AudioItem> rows = items;
    AudioItem end;
    end.artist = QString::fromLatin1(playlist::kEndMarkerArtist);
    AudioItem created;
    created.artist = QString::fromLatin1(playlist::kCreatedMarkerArtist);
    created.title = name;
    created.time = fullTime;
    // The end marker goes before the created marker, which carries the name and full time, so the
    // created marker is the last row.
    rows.push_back(end);
    rows.push_back(created);
    writeItemTable(path, rows, clock);
}

void writeLargeLibrary(const QString& path, std::uint32_t rowCount, const Clock& clock)
{
    const QStringList types = {QStringLiteral("Music"), QStringLiteral("Jingle"),
                               QStringLiteral("Commercial"), QStringLiteral("Promotion"),
                               QStringLiteral("Report")};
    dbase::DbfHeader header = dbase::buildHeader(audioItemFieldDefs(), clock.wallTime().date());
    // The record count is stamped before any rows are added, because the bytes are written in one
    // piece rather than appended to an open table.
    dbase::stampRecordCount(header.bytes, rowCount);
    QByteArray file = header.bytes;
    file.reserve(file.size() + qsizetype(rowCount) * header.recordLength + 1);
    // With rowCount 0 the loop never runs, so the modulo by rowCount below never meets zero, and
    // only the header and the end-of-file byte are written.
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        QByteArray record(header.recordLength, ' ');
        const auto put = [&](int field, const QByteArray& value) {
            const QByteArray cell = value.left(header.fields[std::size_t(field)].length);
            record.replace(header.offsets[std::size_t(field)], cell.size(), cell);
        };
        // 7 and 26 share no factor, so any 26 consecutive rows use every letter; the 7919
        // multiplier scatters artist numbers over 0..rowCount-1.
        const char letter = char('A' + (i * 7) % 26);
        put(0, "Artist " + QByteArray::number((i * 7919) % rowCount));
        put(1, QByteArray(1, letter) + " title " + QByteArray::number(i));
        // 10 + i % 50 runs from 10 to 59, so the seconds always have two digits.
        put(2, "00:03:" + QByteArray::number(10 + i % 50));
        put(3, types[int(i % std::uint32_t(types.size()))].toLatin1());
        put(4, "Music\\track" + QByteArray::number(i) + ".mp3");
        file.append(record);
    }
    file.append(dbase::kEndOfFile);
    writeFileAtomically(path, file);
}

} // namespace kelvo::demo
