/*
 * Builds songs from separated name=value text with decoded values, adds fields derived from the
 * duration and file name, and fills text templates from a song's fields. ExpandSongTemplate first
 * adds the derived fields. It then replaces each $name$ by the value and each #name# by its
 * URL-encoded form, without letting the text grow past kMaxExpandedTemplateLength. Finally it
 * strips the placeholders still left, the $ kind before the # kind.
 */
#include "broadcaster/model/SongTemplates.h"

#include "broadcaster/model/MiscFunc.h"
#include "broadcaster/model/TSongInfo.h"
#include "platform/core/PercentEncoding.h"

namespace kelvo {
namespace {

// The longest token name the stripping looks for, plus its closing delimiter.
constexpr qsizetype kTokenWindow = 15;

std::int64_t durationOrMinusOne(const ISongInfo& song)
{
    bool ok = false;
    const std::int64_t value = song.GetValue(QStringLiteral("duration")).trimmed().toLongLong(&ok);
    // A missing or non-numeric duration gives -1, so style 0 then shows "-0:00".
    return ok ? value : -1;
}

// Replaces every token unless that would make the text longer than the bound.
void replaceBounded(QString& text, const QString& token, const QString& value)
{
    const qsizetype count = text.count(token, Qt::CaseInsensitive);
    if (count == 0 ||
        text.size() + count * (value.size() - token.size()) > kMaxExpandedTemplateLength)
        return;
    text.replace(token, value, Qt::CaseInsensitive);
}

} // namespace

SongInfoPtr ParseSongInfo(const QString& text, QChar separator)
{
    auto song = std::make_shared<TSongInfo>(-1, QString());
    QString rest = text;
    while (!rest.isEmpty()) {
        QString piece;
        const qsizetype sep = rest.indexOf(separator);
        if (sep >= 0) {
            piece = rest.left(sep);
            rest.remove(0, sep + 1);
        } else {
            piece = rest;
            rest.clear();
        }
        // The piece is split at the first '=', so values may hold '='; a piece without one gives
        // an empty value, which deletes that name's line.
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? piece.left(eq) : piece;
        const QString value = eq >= 0 ? piece.mid(eq + 1) : QString();
        song->SetValue(name, URLDecode(value));
    }
    return song;
}

void AddDerivedSongFields(ISongInfo& song)
{
    const std::int64_t d = durationOrMinusOne(song);
    const QString fileName = song.GetFilename();
    const QString baseName = ExtractBaseName(fileName);
    song.SetValue(QStringLiteral("combine"), song.GetCombine());
    song.SetValue(QStringLiteral("hhmm"), MsToTimeText(0, d));
    song.SetValue(QStringLiteral("hhmmss"), MsToTimeText(1, d));
    song.SetValue(QStringLiteral("mmss"), MsToTimeText(2, d));
    song.SetValue(QStringLiteral("mmssms"), MsToTimeText(3, d));
    song.SetValue(QStringLiteral("ss"), MsToTimeText(4, d));
    song.SetValue(QStringLiteral("filepath"), ExtractFilePath(fileName));
    song.SetValue(QStringLiteral("filenameonly"), ExtractFileName(fileName));
    song.SetValue(QStringLiteral("filebasename"), baseName);
    song.SetValue(QStringLiteral("basename"), baseName);
    song.SetValue(QStringLiteral("filefull"), fileName);
}

QString ExpandSongTemplate(ISongInfo& song, const QString& templ)
{
    AddDerivedSongFields(song);
    QString text = templ;
    for (int i = 0; i < song.Count(); ++i) {
        const QString name = song.GetName(i);
        const QString value = song.GetValue(name);
        replaceBounded(text, QLatin1Char('$') + name + QLatin1Char('$'), value);
        replaceBounded(text, QLatin1Char('#') + name + QLatin1Char('#'), URLEncode(value));
    }
    return StripPlaceholders(QLatin1Char('#'), StripPlaceholders(QLatin1Char('$'), text));
}

QString StripPlaceholders(QChar delimiter, const QString& text)
{
    QString result = text;
    for (;;) {
        const qsizetype first = result.indexOf(delimiter);
        if (first < 0)
            break;
        // The closing delimiter is sought within the next kTokenWindow characters. If there is
        // none, or it directly follows the first, stripping ends and later tokens stay.
        const qsizetype second = result.mid(first + 1, kTokenWindow).indexOf(delimiter);
        if (second <= 0)
            break;
        const QString token = result.mid(first, second + 2);
        // Every case-insensitive copy of the token is removed at once; "a$foo$b$FOO$" becomes
        // "ab".
        result.remove(token, Qt::CaseInsensitive);
    }
    return result;
}

} // namespace kelvo
