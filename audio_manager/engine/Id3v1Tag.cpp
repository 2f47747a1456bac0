/*
 * Reads, edits and writes the ID3v1 block at the end of a file. On reading, each text is decoded
 * from Windows-1252, ends at its first zero byte and loses any trailing spaces or control bytes.
 * On writing, each field is cut to its width in a block prefilled with spaces. Writing and removal
 * both read the whole file, drop a tag block already at its end, and replace the file atomically,
 * keeping its permission bits. readFromStream counts from the device's current position, so the
 * caller must seek to the region's start first.
 */
#include "audio_manager/engine/Id3v1Tag.h"

#include "audio_manager/engine/RegularFile.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace kelvo {
namespace {

constexpr char kMarker[] = "TAG";

QString textAt(const QByteArray& block, int offset, int length)
{
    QByteArray bytes = block.mid(offset, length);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // Bytes at or below 0x20 are dropped from the end: a space-padded "Song  " reads as "Song".
    while (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) <= 0x20)
        bytes.chop(1);
    return cp1252::decode(bytes);
}

void putText(QByteArray& block, int offset, int length, const QString& text)
{
    // The cut comes after encoding, so the width is counted in bytes; a shorter text leaves the
    // space padding after it.
    const QByteArray bytes = cp1252::encode(text).left(length);
    block.replace(offset, bytes.size(), bytes);
}

bool endsWithTag(const QByteArray& file)
{
    return file.size() >= Id3v1Tag::kSize && file.right(Id3v1Tag::kSize).startsWith(kMarker);
}

QByteArray readRegularFile(const QString& path)
{
    QFile file;
    openRegularFile(file, path, QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return bytes;
}

// The new file keeps the old one's permission bits.
unsigned modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0644;
    return info.st_mode & 07777;
}

} // namespace

void Id3v1Tag::setField(Field field, const QString& text)
{
    switch (field) {
    case Field::Title:
        m_title = text.left(30);
        break;
    case Field::Artist:
        m_artist = text.left(30);
        break;
    case Field::Album:
        m_album = text.left(30);
        break;
    case Field::Year:
        m_year = text.left(4);
        break;
    case Field::Comment:
        // A version 1.1 tag gives the comment's last two bytes to a zero byte and the track
        // number.
        m_comment = text.left(m_version11 ? 28 : 30);
        break;
    }
}

void Id3v1Tag::loadFromBuffer(const QByteArray& block)
{
    m_present = block.size() >= kSize && block.startsWith(kMarker);
    if (!m_present)
        return;
    m_title = textAt(block, 3, 30);
    m_artist = textAt(block, 33, 30);
    m_album = textAt(block, 63, 30);
    m_year = textAt(block, 93, 4);
    m_comment = textAt(block, 97, 30);
    // Version 1.1 is a zero at byte 125 followed by a nonzero track byte, so a track of 0 reads as
    // version 1.0 with a 30-byte comment.
    m_version11 = block.at(125) == 0 && block.at(126) != 0;
    m_track = m_version11 ? static_cast<unsigned char>(block.at(126)) : 0;
    m_genre = static_cast<unsigned char>(block.at(127));
}

void Id3v1Tag::readFromStream(QIODevice& device, qint64 available)
{
    if (available < kSize) {
        m_present = false;
        return;
    }
    // The tag is taken from the last bytes of the available region, measured from the current
    // position.
    if (!device.seek(device.pos() + available - kSize)) {
        m_present = false;
        return;
    }
    const QByteArray block = device.read(kSize);
    if (block.size() < kSize) {
        m_present = false;
        return;
    }
    loadFromBuffer(block);
}

void Id3v1Tag::readFromFile(const QString& path)
{
    QFile file;
    openRegularFile(file, path, QIODevice::ReadOnly);
    readFromStream(file, file.size());
}

QByteArray Id3v1Tag::toBuffer() const
{
    QByteArray block(kSize, ' ');
    block.replace(0, 3, kMarker);
    putText(block, 3, 30, m_title);
    putText(block, 33, 30, m_artist);
    putText(block, 63, 30, m_album);
    putText(block, 93, 4, m_year);
    putText(block, 97, 30, m_comment);
    if (m_version11) {
        block[125] = '\0';
        block[126] = char(m_track);
    }
    block[127] = char(m_genre);
    return block;
}

void Id3v1Tag::writeToFile(const QString& path) const
{
    QByteArray file = readRegularFile(path);
    // An old tag at the end is replaced rather than followed by a second one.
    if (endsWithTag(file))
        file.chop(kSize);
    writeFileAtomically(path, file + toBuffer(), modeOf(path));
}

void Id3v1Tag::removeFromFile(const QString& path)
{
    QByteArray file = readRegularFile(path);
    if (!endsWithTag(file))
        return;
    file.chop(kSize);
    writeFileAtomically(path, file, modeOf(path));
}

bool isMp3Name(const QString& name)
{
    return name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}

} // namespace kelvo
