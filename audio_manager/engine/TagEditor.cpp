/*
 * Holds the chosen file's path and its analysed AudioInfo, and turns them into the editor's texts
 * and information panel, or writes edited texts back. changeFile comes first: it clears the info
 * and loads it only for an MP3 name. Every later method checks isMp3 on the stored path before
 * using the tag. After saving or removing, the tag is read again from the file, so what is shown
 * is what the disk holds.
 */
#include "audio_manager/engine/TagEditor.h"

#include "audio_manager/engine/GenreList.h"

#include <QTime>

namespace kelvo {
namespace {

// Shown in every panel field except status when no valid MPEG header was found.
const QString kUnknown = QStringLiteral("???");

QString orDefault(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

// The info is reset before the name check, so a non-MP3 path keeps nothing from the previous file.
bool TagEditor::changeFile(const QString& path)
{
    m_file = path;
    m_info = AudioInfo();
    if (!isMp3())
        return false;
    m_info.loadFromFile(path);
    return true;
}

bool TagEditor::isMp3() const
{
    // An empty path, meaning no file chosen yet, counts as not MP3.
    return !m_file.isEmpty() && isMp3Name(m_file);
}

TagEditor::Texts TagEditor::tagTexts() const
{
    const Id3v1Tag& tag = m_info.tag();
    if (!tag.present() || !isMp3())
        return {};
    return {tag.artist(), tag.title(), tag.album(), tag.comment(), tag.year(), tag.genre()};
}

TagEditor::Panel TagEditor::panel() const
{
    Panel panel;
    const Id3v1Tag& tag = m_info.tag();
    panel.status =
        tag.present() && isMp3()
            ? QStringLiteral("ID3v1%1 tag").arg(tag.version11() ? QStringLiteral(".1") : QString())
            : QStringLiteral("ID3v1 tag not found");
    const MpegFrameHeader& header = m_info.header();
    if (!header.valid()) {
        panel.version = panel.duration = panel.bitrate = panel.frame = panel.flags = kUnknown;
        return panel;
    }
    panel.version =
        QStringLiteral("MPEG %1 layer %2").arg(header.versionText(), header.layerText());
    // Example: 3 725 000 ms gives 3725 s, hours 3725 / 3600 = 1 and 125 s left, shown as "02:05",
    // so "1:02:05 (3725 seconds)". Hours are not zero-padded.
    const qint64 seconds = m_info.durationMs() / 1000;
    panel.duration =
        QStringLiteral("%1:%2 (%3 seconds)")
            .arg(seconds / 3600)
            .arg(QTime(0, 0).addSecs(int(seconds % 3600)).toString(QStringLiteral("mm:ss")))
            .arg(seconds);
    panel.bitrate = QStringLiteral("%1 kbps, %2 Hz, %3 %4 ")
                        .arg(header.bitrate())
                        .arg(header.sampleRate())
                        .arg(header.channelModeText(), header.modeExtensionText());
    // A free-format frame has no length to count frames by.
    const QString frames = header.frameLength() > 0
                               ? QString::number(m_info.fileSize() / header.frameLength())
                               : QStringLiteral("?");
    panel.frame = QStringLiteral("Frame len=%1, %2 frames").arg(header.frameLength()).arg(frames);
    panel.flags =
        QStringLiteral("%1, %2, %3, %4")
            .arg(header.sync() ? QStringLiteral("Sync") : QStringLiteral("No sync"),
                 header.crc() ? QStringLiteral("CRC") : QStringLiteral("No CRC"),
                 header.copyright() ? QStringLiteral("Copyright") : QStringLiteral("No Copyright"),
                 header.original() ? QStringLiteral("Original") : QStringLiteral("No Original"));
    return panel;
}

void TagEditor::saveTag(const Texts& texts)
{
    if (!isMp3())
        return;
    const QString notSet = QStringLiteral("Not Set");
    Id3v1Tag& tag = m_info.tag();
    tag.setField(Id3v1Tag::Field::Artist, orDefault(texts.artist, notSet));
    tag.setField(Id3v1Tag::Field::Title, orDefault(texts.title, notSet));
    // Any negative genre, including -1 for none chosen, is stored as kGenreOther.
    tag.setGenre(texts.genre < 0 ? kGenreOther : texts.genre);
    tag.setField(Id3v1Tag::Field::Year, orDefault(texts.year, QStringLiteral("2002")));
    tag.setField(Id3v1Tag::Field::Comment, orDefault(texts.comment, notSet));
    tag.setField(Id3v1Tag::Field::Album, orDefault(texts.album, notSet));
    // Reading back after writing leaves the in-memory tag holding what the file really got, such
    // as texts cut to the field lengths.
    tag.writeToFile(m_file);
    tag.readFromFile(m_file);
}

void TagEditor::removeTag()
{
    if (!isMp3())
        return;
    Id3v1Tag::removeFromFile(m_file);
    // Reading again after the removal updates the tag's presence, which status in panel() depends
    // on.
    m_info.tag().readFromFile(m_file);
}

} // namespace kelvo
