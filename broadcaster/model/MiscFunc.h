#pragma once

#include <QString>
#include <cstdint>

namespace kelvo {

// "8191 bytes", "599KB", "0.6MB", "5.0GB"; negative counts get a leading "-".
QString BytesToText(std::int64_t bytes);

// Style 0 "h:mm", 1 "h:mm:ss", 2 "m:ss" (total minutes), 3 "m:ss.t",
// 4 total seconds; any other style gives "Unknown time format".
QString MsToTimeText(int style, std::int64_t ms);

// "A - B", or B alone when A is empty.
QString JoinWithDash(const QString& first, const QString& second);

// Folder part with its trailing separator, and the name after it. A
// backslash always separates (the studios send Windows names); a slash only
// in an absolute Linux path, so the studios' marker "n/a" stays whole.
QString ExtractFilePath(const QString& fileName);
QString ExtractFileName(const QString& fileName);

// The name without folder and extension; a URL ("://") comes back unchanged.
QString ExtractBaseName(const QString& fileName);
// The full name without its extension.
QString StripFileExt(const QString& fileName);

void StripURLScheme(QString& text);
void AddURLScheme(QString& text, const QString& scheme);

// name, else "1name", "2name", ... whichever is not yet in the folder
// (the folder ends with its separator).
QString UniqueFileName(const QString& folder, const QString& name);

// Trimmed, with control characters, '"', '/', ':', '<', '>', '\' and '|'
// replaced by '_'.
QString SafeFileName(const QString& text);

} // namespace kelvo
