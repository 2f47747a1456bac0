/*
 * Parses RTF into paragraphs of styled runs in one forward scan, and writes such documents back as
 * RTF using only the controls the reader understands. Reader keeps a stack of State copies, one
 * per open group, so a closing brace restores the formatting and skip flag that held before that
 * group opened. Control words change the top State, and put appends text to the last paragraph,
 * merging it into the last run when the style matches. escaped and toRtf go the other way, writing
 * a style control only when a run's style differs from the run before it.
 */
#include "database_tools/ledgerton/engine/RichText.h"

#include "platform/core/Cp1252.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace kelvo::richtext {
namespace {

// Groups whose text is not part of the document.
const QSet<QString>& skippedDestinations()
{
    // A name here counts only when it is the first control word of its group. The whole group is
    // then skipped, nested groups included, because each inner group copies the skip flag.
    static const QSet<QString> names = {QStringLiteral("fonttbl"),
                                        QStringLiteral("colortbl"),
                                        QStringLiteral("stylesheet"),
                                        QStringLiteral("info"),
                                        QStringLiteral("pict"),
                                        QStringLiteral("object"),
                                        QStringLiteral("header"),
                                        QStringLiteral("footer"),
                                        QStringLiteral("headerl"),
                                        QStringLiteral("headerr"),
                                        QStringLiteral("footerl"),
                                        QStringLiteral("footerr"),
                                        QStringLiteral("fldinst"),
                                        QStringLiteral("listtable"),
                                        QStringLiteral("filetbl"),
                                        QStringLiteral("revtbl"),
                                        QStringLiteral("rsidtbl"),
                                        QStringLiteral("generator"),
                                        QStringLiteral("listoverridetable"),
                                        QStringLiteral("themedata"),
                                        QStringLiteral("latentstyles"),
                                        QStringLiteral("datastore"),
                                        QStringLiteral("xmlnstbl"),
                                        QStringLiteral("mmathPr")};
    return names;
}

// The formatting in force inside one group. It is copied when a group opens, so a change made
// inside ends with the group.
struct State
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool skip = false;
    int unicodeSkip = 1;
};

class Reader
{
public:
    // The document starts with one empty paragraph, so put and read always have a last paragraph
    // to work on.
    explicit Reader(const QString& rtf) : m_in(rtf) { m_document.emplace_back(); }

    RichDocument read()
    {
        // The bottom State is never popped, so stack.back() is always valid.
        std::vector<State> stack{State{}};
        // True only for the character right after '{', so a destination is recognised only when
        // its word follows the brace directly.
        bool groupStart = false;
        while (m_at < m_in.size()) {
            const QChar c = m_in[m_at++];
            if (c == u'{') {
                stack.push_back(stack.back());
                groupStart = true;
                continue;
            }
            if (c == u'}') {
                // An unmatched closing brace keeps the bottom state rather than emptying the
                // stack.
                if (stack.size() > 1)
                    stack.pop_back();
                groupStart = false;
                continue;
            }
            State& state = stack.back();
            const bool atGroupStart = groupStart;
            groupStart = false;
            if (c == u'\\') {
                control(state, atGroupStart);
                continue;
            }
            // Raw line breaks are not text in RTF. Only \par, \line or an escaped break starts a
            // paragraph.
            if (c == u'\r' || c == u'\n')
                continue;
            put(state, QString(c));
        }
        // A document ends with the mark of its last paragraph.
        if (m_document.size() > 1 && m_document.back().empty())
            m_document.pop_back();
        return m_document;
    }

private:
    void put(const State& state, const QString& text)
    {
        // Text inside a skipped group is dropped without using up the pending fallback count.
        if (state.skip || text.isEmpty())
            return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        RichParagraph& paragraph = m_document.back();
        // A character in the same style as the last run extends that run. For example, "a\b b"
        // gives a plain run "a" and a bold run "b".
        if (!paragraph.empty() && paragraph.back().bold == state.bold &&
            paragraph.back().italic == state.italic &&
            paragraph.back().underline == state.underline)
            paragraph.back().text += text;
        else
            paragraph.push_back({text, state.bold, state.italic, state.underline});
    }

    void control(State& state, bool atGroupStart)
    {
        // A backslash at the very end of the input is ignored.
        if (m_at >= m_in.size())
            return;
        const QChar c = m_in[m_at];
        if (!c.isLetter()) {
            ++m_at;
            controlSymbol(state, c);
            return;
        }
        const qsizetype start = m_at;
        while (m_at < m_in.size() && m_in[m_at].isLetter())
            ++m_at;
        const QString word = m_in.mid(start, m_at - start);
        // The parameter is an optional minus and then digits. A lone "-" or no digits makes toInt
        // fail, so the word has no number.
        const qsizetype numberStart = m_at;
        if (m_at < m_in.size() && m_in[m_at] == u'-')
            ++m_at;
        while (m_at < m_in.size() && m_in[m_at].isDigit())
            ++m_at;
        bool hasNumber = false;
        const int number = m_in.mid(numberStart, m_at - numberStart).toInt(&hasNumber);
        // One space after a control word is its delimiter and is consumed, not shown as text.
        if (m_at < m_in.size() && m_in[m_at] == u' ')
            ++m_at;
        if (atGroupStart && skippedDestinations().contains(word))
            state.skip = true;
        else
            controlWord(state, word, hasNumber ? std::optional<int>(number) : std::nullopt);
    }

    // A backslash and one character that is not a letter.
    void controlSymbol(State& state, QChar c)
    {
        if (c == u'\'') {
            // Two characters are consumed as the byte. If they are not hexadecimal, nothing is
            // put.
            const bool ok = m_at + 2 <= m_in.size();
            bool hex = false;
            const int byte = ok ? m_in.mid(m_at, 2).toInt(&hex, 16) : 0;
            m_at += 2;
            if (hex)
                put(state, QString(cp1252::toUnicode(static_cast<unsigned char>(byte))));
        } else if (c == u'*') {
            // \* marks a destination to ignore, so the rest of its group is skipped.
            state.skip = true;
        } else if (c == u'~') {
            // \~ is a non-breaking space.
            put(state, QString(QChar(0x00A0)));
        } else if (c == u'_') {
            // \_ is put as a plain hyphen.
            put(state, QStringLiteral("-"));
        } else if (c == u'\r' || c == u'\n') {
            // A backslash before a raw line break ends the paragraph, as \par does.
            paragraph(state);
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            put(state, QString(c));
        }
    }

    void controlWord(State& state, const QString& word, std::optional<int> number)
    {
        // With no number, or any number other than 0, a style turns on. For example, \b turns bold
        // on and \b0 turns it off.
        const bool on = !number || *number != 0;
        // \line also starts a new paragraph, so a line break inside a paragraph becomes two
        // paragraphs.
        if (word == u"par" || word == u"line") {
            paragraph(state);
        } else if (word == u"tab") {
            put(state, QStringLiteral("\t"));
        } else if (word == u"b") {
            state.bold = on;
        } else if (word == u"i") {
            state.italic = on;
        } else if (word == u"ul") {
            state.underline = on;
        } else if (word == u"ulnone") {
            state.underline = false;
        } else if (word == u"plain") {
            state.bold = state.italic = state.underline = false;
        } else if (word == u"uc") {
            state.unicodeSkip = number ? std::max(0, *number) : 1;
        } else if (word == u"u" && number) {
            put(state, QString(QChar(char16_t(*number < 0 ? *number + 65536 : *number))));
            // The fallback count is set only after the character has been put, so the character
            // itself is not swallowed. Inside a skipped group nothing is pending.
            m_pendingSkip = state.skip ? 0 : state.unicodeSkip;
        } else if (const char16_t mark = punctuation(word)) {
            put(state, QString(QChar(mark)));
        }
    }

    // The typographic marks RTF names by a word; 0 for any other word.
    static char16_t punctuation(const QString& word)
    {
        static const QHash<QString, char16_t> marks = {
            {QStringLiteral("emdash"), 0x2014},   {QStringLiteral("endash"), 0x2013},
            {QStringLiteral("bullet"), 0x2022},   {QStringLiteral("lquote"), 0x2018},
            {QStringLiteral("rquote"), 0x2019},   {QStringLiteral("ldblquote"), 0x201C},
            {QStringLiteral("rdblquote"), 0x201D}};
        return marks.value(word, 0);
    }

    // A paragraph mark inside a skipped group, such as a header, adds no paragraph.
    void paragraph(const State& state)
    {
        if (!state.skip)
            m_document.emplace_back();
    }

    // Only a reference is held, so the string must outlive the Reader. fromRtf uses both within
    // one expression.
    const QString& m_in;
    qsizetype m_at = 0;
    int m_pendingSkip = 0;
    RichDocument m_document;
};

QString escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        unsigned char byte = 0;
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\' + QString(c);
        else if (c == u'\t')
            out += QStringLiteral("\\tab ");
        else if (c.unicode() < 0x80)
            out += c;
        else if (cp1252::fromUnicode(c, byte))
            out += QStringLiteral("\\'%1").arg(byte, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
    }
    return out;
}

} // namespace

bool isRtf(const QString& text)
{
    // Leading whitespace before "{\rtf" is allowed.
    return text.trimmed().startsWith(QStringLiteral("{\\rtf"));
}

RichDocument fromRtf(const QString& rtf)
{
    return Reader(rtf).read();
}

QString toRtf(const RichDocument& document)
{
    // The header declares Windows-1252 and a single font at \fs20, which is 10 points in
    // half-points.
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Courier "
                                 "New;}}\r\n\\f0\\fs20 ");
    // The first run is compared against a default, unstyled run, so it writes only the styles it
    // actually carries.
    TextRun style;
    for (std::size_t p = 0; p < document.size(); ++p) {
        // \par goes between paragraphs, never after the last one.
        if (p > 0)
            out += QStringLiteral("\\par\r\n");
        for (const TextRun& run : document[p]) {
            if (run.bold != style.bold)
                out += run.bold ? QStringLiteral("\\b ") : QStringLiteral("\\b0 ");
            if (run.italic != style.italic)
                out += run.italic ? QStringLiteral("\\i ") : QStringLiteral("\\i0 ");
            if (run.underline != style.underline)
                out += run.underline ? QStringLiteral("\\ul ") : QStringLiteral("\\ulnone ");
            // The whole run is copied, but only its style fields are compared on the next run.
            style = run;
            out += escaped(run.text);
        }
    }
    return out + QStringLiteral("\r\n}");
}

RichDocument fromPlain(const QString& text)
{
    RichDocument document;
    QString normal = text;
    // CRLF becomes one line break. A lone CR stays in the text.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : normal.split(QLatin1Char('\n'))) {
        RichParagraph paragraph;
        // An empty line becomes a paragraph with no runs. An empty text gives one empty paragraph.
        if (!line.isEmpty())
            paragraph.push_back({line});
        document.push_back(paragraph);
    }
    return document;
}

QString plainText(const RichDocument& document)
{
    QStringList lines;
    for (const RichParagraph& paragraph : document) {
        QString line;
        for (const TextRun& run : paragraph)
            line += run.text;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

bool hasStyle(const RichDocument& document)
{
    for (const RichParagraph& paragraph : document)
        for (const TextRun& run : paragraph)
            if (run.bold || run.italic || run.underline)
                return true;
    return false;
}

} // namespace kelvo::richtext
