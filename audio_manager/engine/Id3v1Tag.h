#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace kelvo {

// The 128-byte ID3v1 or ID3v1.1 block at the end of an MP3 file. Texts are
// Windows-1252 bytes in the file.
class Id3v1Tag
{
public:
    static constexpr qsizetype kSize = 128;

    enum class Field
    {
        Title,
        Artist,
        Album,
        Year,
        Comment
    };

    bool present() const { return m_present; }
    bool version11() const { return m_version11; }
    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    QString album() const { return m_album; }
    QString year() const { return m_year; }
    QString comment() const { return m_comment; }
    int track() const { return m_track; }
    int genre() const { return m_genre; }

    // Keeps as many characters as the field holds (the comment 28 in ID3v1.1).
    void setField(Field field, const QString& text);
    void setGenre(int genre) { m_genre = genre & 0xFF; }

    // Without "TAG" at the start only present() changes.
    void loadFromBuffer(const QByteArray& block);
    // Reads the last 128 of the available bytes from the device's position.
    void readFromStream(QIODevice& device, qint64 available);
    // Throws kelvo::Error when the file cannot be read.
    void readFromFile(const QString& path);
    QByteArray toBuffer() const;
    // Replaces the file's tag or appends one. The file is rewritten whole
    // beside itself and renamed over the old one, so a crash never leaves
    // half a file. Throws kelvo::Error.
    void writeToFile(const QString& path) const;
    // Cuts the tag off when the file ends in one; else leaves it as it is.
    static void removeFromFile(const QString& path);

private:
    bool m_present = false;
    bool m_version11 = true;
    QString m_title;
    QString m_artist;
    QString m_album;
    QString m_year;
    QString m_comment;
    int m_track = 0;
    int m_genre = 0;
};

// Whether a name is an MP3 file name to the tag functions: it ends in
// ".mp3", in any case.
bool isMp3Name(const QString& name);

} // namespace kelvo
