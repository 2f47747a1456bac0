#pragma once

#include "broadcaster/model/ISongInfo.h"

#include <QChar>
#include <QString>

namespace kelvo {

// Builds a song from "&name=value&name=value" text; values are
// percent-decoded, names are not. The song starts with the line ID=-1.
SongInfoPtr ParseSongInfo(const QString& text, QChar separator);

// Adds "combine", the duration forms (hhmm, hhmmss, mmss, mmssms, ss) and the
// file-name forms (filepath, filenameonly, filebasename, basename, filefull).
void AddDerivedSongFields(ISongInfo& song);

// No expansion grows the text beyond this many characters.
inline constexpr qsizetype kMaxExpandedTemplateLength = 16384;

// Replaces $name$ by the value and #name# by the percent-encoded value for
// every line of the song, then removes the tokens nobody knows. A value may
// hold the tokens of later lines, which expand in turn; a replacement that
// would make the text longer than kMaxExpandedTemplateLength is left out, so
// a song text cannot make the text grow without bound.
QString ExpandSongTemplate(ISongInfo& song, const QString& templ);

// Removes delimiter-name-delimiter tokens (names of 1 to 14 characters),
// always restarting at the first delimiter left.
QString StripPlaceholders(QChar delimiter, const QString& text);

} // namespace kelvo
