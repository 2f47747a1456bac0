#pragma once

#include <QString>
#include <vector>

namespace kelvo {

// A run of text in one style.
struct TextRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const TextRun&) const = default;
};
using RichParagraph = std::vector<TextRun>;
// Paragraphs of styled runs: what the memo editor shows of a rich-text memo.
using RichDocument = std::vector<RichParagraph>;

// Rich-text memos are kept as RTF, as the rich-text memo control stored
// them. Read here: the text, paragraphs, tabs, bold, italic and
// underline, characters written as Windows-1252 bytes (\'hh) or Unicode
// (\uN); font and colour tables, pictures and other destinations are
// skipped. Written back the same way, in Windows-1252 with \uN for
// characters outside it.
namespace richtext {

// True for text that begins as an RTF document does ("{\rtf").
bool isRtf(const QString& text);
RichDocument fromRtf(const QString& rtf);
QString toRtf(const RichDocument& document);
// One plain run per line.
RichDocument fromPlain(const QString& text);
// The document's text, lines joined by "\n".
QString plainText(const RichDocument& document);
// Whether any run carries a style.
bool hasStyle(const RichDocument& document);

} // namespace richtext
} // namespace kelvo
