/*
 * Keeps a song as an ordered list of "name=value" lines and reads and writes them by name, matched
 * without regard to case. find gives the index of the first line whose part before '=' matches,
 * and GetValue, SetValue and every typed getter and setter go through it. An empty value removes a
 * line, so SetValue never stores a line with an empty value. Numbers are stored as text and parsed
 * again on each read.
 */
#include "broadcaster/model/TSongInfo.h"

#include "broadcaster/model/MiscFunc.h"

namespace kelvo {

// A blank file name adds no lines, so TSongInfo(-1, QString()) holds only "ID=-1". The file name
// "C:\Music\Song.mp3" gives the title "Song.mp3".
TSongInfo::TSongInfo(std::int64_t id, const QString& fileName)
{
    SetID(id);
    SetFilename(fileName);
    SetTitle(ExtractFileName(fileName));
}

std::optional<qsizetype> TSongInfo::find(const QString& name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        // A line without '=' gives -1 here, and left(-1) then compares the whole line.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

QString TSongInfo::GetValue(const QString& name) const
{
    const auto index = find(name);
    if (!index)
        return QString();
    const QString& line = m_lines[*index];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

QString TSongInfo::GetName(int index) const
{
    if (index < 0 || index >= m_lines.size())
        return QString();
    const QString& line = m_lines[index];
    return line.left(line.indexOf(QLatin1Char('=')));
}

void TSongInfo::SetValue(const QString& name, const QString& value)
{
    if (name.isEmpty())
        return;
    const auto index = find(name);
    if (value.isEmpty()) {
        if (index)
            m_lines.removeAt(*index);
    } else if (index) {
        // An existing line keeps the spelling of its stored name. Setting "ARTIST" to X over
        // "artist=Y" writes "artist=X".
        m_lines[*index] = GetName(static_cast<int>(*index)) + QLatin1Char('=') + value;
    } else {
        m_lines.append(name + QLatin1Char('=') + value);
    }
}

int TSongInfo::Count() const
{
    return static_cast<int>(m_lines.size());
}

void TSongInfo::Clear()
{
    m_lines.clear();
}

std::int64_t TSongInfo::integerOr(const QString& name, std::int64_t fallback) const
{
    bool ok = false;
    // Surrounding blanks are ignored. Text that is not a whole number, such as "abc", gives the
    // fallback.
    const std::int64_t value = GetValue(name).trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

std::int64_t TSongInfo::GetID() const
{
    return integerOr(QStringLiteral("ID"), -1);
}

QString TSongInfo::GetFilename() const
{
    return GetValue(QStringLiteral("filename"));
}

QString TSongInfo::GetArtist() const
{
    return GetValue(QStringLiteral("artist"));
}

QString TSongInfo::GetTitle() const
{
    return GetValue(QStringLiteral("title"));
}

QString TSongInfo::GetAlbum() const
{
    return GetValue(QStringLiteral("album"));
}

std::int64_t TSongInfo::GetDuration() const
{
    return integerOr(QStringLiteral("duration"), 0);
}

QString TSongInfo::GetCombine() const
{
    return JoinWithDash(GetArtist(), GetTitle());
}

void TSongInfo::SetID(std::int64_t id)
{
    SetValue(QStringLiteral("ID"), QString::number(id));
}

void TSongInfo::SetFilename(const QString& fileName)
{
    SetValue(QStringLiteral("filename"), fileName);
}

void TSongInfo::SetArtist(const QString& artist)
{
    SetValue(QStringLiteral("artist"), artist);
}

void TSongInfo::SetTitle(const QString& title)
{
    SetValue(QStringLiteral("title"), title);
}

void TSongInfo::SetAlbum(const QString& album)
{
    SetValue(QStringLiteral("album"), album);
}

void TSongInfo::SetDuration(std::int64_t ms)
{
    SetValue(QStringLiteral("duration"), QString::number(ms));
}

std::unique_ptr<TSongInfo> CopySongInfo(const ISongInfo& song)
{
    // The constructor adds an "ID=0" line, which Clear drops so the copy holds only the source's
    // lines. Lines whose name or value is empty are not carried over, because SetValue skips them.
    auto copy = std::make_unique<TSongInfo>(0, QString());
    copy->Clear();
    for (int i = 0; i < song.Count(); ++i)
        copy->SetValue(song.GetName(i), song.GetValue(song.GetName(i)));
    return copy;
}

} // namespace kelvo
