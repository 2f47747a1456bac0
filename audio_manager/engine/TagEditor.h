#pragma once

#include "audio_manager/engine/AudioInfo.h"

#include <QString>

namespace kelvo {

// What the tag editor shows of a file and writes into it: the ID3v1 texts
// and genre being edited, and the information panel of its MPEG header.
class TagEditor
{
public:
    struct Texts
    {
        QString artist;
        QString title;
        QString album;
        QString comment;
        QString year;
        int genre = -1; // -1: none chosen
    };

    struct Panel
    {
        QString status;
        QString version;
        QString duration;
        QString bitrate;
        QString frame;
        QString flags;
    };

    // Analyses the file when it is an MP3 name; false otherwise. Throws
    // kelvo::Error when it cannot be read.
    bool changeFile(const QString& path);
    const QString& currentFile() const { return m_file; }

    // The tag's texts, or empty ones without a tag.
    Texts tagTexts() const;
    Panel panel() const;

    // Writes the texts into the file's tag (empty texts as "Not Set", an
    // empty year as "2002", no genre as "Other") and reads it back. Does
    // nothing without an MP3 file. Throws kelvo::Error.
    void saveTag(const Texts& texts);
    // Cuts the tag off the file and reads it again. Throws kelvo::Error.
    void removeTag();

private:
    bool isMp3() const;

    QString m_file;
    AudioInfo m_info;
};

} // namespace kelvo
