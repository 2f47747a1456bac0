#pragma once

#include <QString>

namespace kelvo {

struct AudioItem;

// The editor's time texts: hours not wrapped at 24 ("25:00:00"), halves
// rounded to even, nothing below zero.
QString editorTimeText(double seconds);
// Whole seconds of a time text; throws kelvo::Error naming the text when it
// is not a time.
int editorSeconds(const QString& text);

// The playing time a row adds to a total: cue-out minus cue-in when the
// cue-out is set, else TIME minus cue-in, else nothing. Negative when the
// cue-in lies after the cue-out.
int rowLengthSeconds(const AudioItem& row);

// The playlist's running total as the "FullTime" label shows it: capped at
// "23:59:59", and a total at the cap stays there.
class PlaylistTime
{
public:
    static constexpr int kCap = 86399;

    int seconds() const { return m_seconds; }
    QString text() const { return editorTimeText(m_seconds); }
    bool capped() const { return m_seconds == kCap; }

    void add(int seconds);
    void subtract(int seconds);
    void clear() { m_seconds = 0; }

private:
    int m_seconds = 0;
};

} // namespace kelvo
