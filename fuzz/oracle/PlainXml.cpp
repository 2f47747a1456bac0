#include "fuzz/oracle/PlainXml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace kelvo::fuzz::oracle {
namespace {

bool isLayout(const QString& raw)
{
    for (const QChar c : raw)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    return true;
}

bool inRanges(char16_t u, std::initializer_list<std::pair<char16_t, char16_t>> ranges)
{
    for (const auto& [from, to] : ranges)
        if (u >= from && u <= to)
            return true;
    return false;
}

// XML's Name production (Qt's reader lets more through); a character beyond
// the first plane, two UTF-16 units here, is always a name character.
bool isName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool start = u == ':' || u == '_' || QChar::isSurrogate(u) ||
                           inRanges(u, {{'A', 'Z'},
                                        {'a', 'z'},
                                        {0xC0, 0xD6},
                                        {0xD8, 0xF6},
                                        {0xF8, 0x2FF},
                                        {0x370, 0x37D},
                                        {0x37F, 0x1FFF},
                                        {0x200C, 0x200D},
                                        {0x2070, 0x218F},
                                        {0x2C00, 0x2FEF},
                                        {0x3001, 0xD7FF},
                                        {0xF900, 0xFDCF},
                                        {0xFDF0, 0xFFFD}});
        const bool later = u == '-' || u == '.' || u == 0xB7 ||
                           inRanges(u, {{'0', '9'}, {0x300, 0x36F}, {0x203F, 0x2040}});
        if (!start && (i == 0 || !later))
            return false;
    }
    return true;
}

class TreeReader
{
public:
    explicit TreeReader(const QString& text) : m_reader(text)
    {
        m_reader.setNamespaceProcessing(false);
    }

    std::optional<XmlElement> root()
    {
        std::optional<XmlElement> root;
        std::vector<XmlElement> open;
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token == QXmlStreamReader::Characters && !m_reader.isCDATA()) {
                m_piece += m_reader.text();
                continue;
            }
            endPiece(open);
            switch (token) {
            case QXmlStreamReader::StartElement:
                if (!isName(m_reader.qualifiedName()))
                    return std::nullopt;
                for (const QXmlStreamAttribute& attribute : m_reader.attributes())
                    if (!isName(attribute.qualifiedName()))
                        return std::nullopt;
                open.push_back({m_reader.qualifiedName().toString(), {}, {}});
                break;
            case QXmlStreamReader::EndElement:
                if (open.size() == 1)
                    root = std::move(open.back());
                else
                    open[open.size() - 2].children.push_back(std::move(open.back()));
                open.pop_back();
                break;
            case QXmlStreamReader::Characters: // CDATA
                if (!open.empty())
                    open.back().text += m_reader.text();
                break;
            case QXmlStreamReader::ProcessingInstruction:
                // PITarget: a Name, and not "xml" in any case (that one is
                // the declaration, and only at the very start).
                if (!isName(m_reader.processingInstructionTarget()) ||
                    m_reader.processingInstructionTarget().compare(QLatin1String("xml"),
                                                                   Qt::CaseInsensitive) == 0)
                    return std::nullopt;
                break;
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                return std::nullopt;
            default:
                break;
            }
        }
        if (m_reader.hasError())
            return std::nullopt;
        return root;
    }

private:
    // A piece of character data ends at any markup: it counts unless it is
    // layout only.
    void endPiece(std::vector<XmlElement>& open)
    {
        if (!open.empty() && !isLayout(m_piece))
            open.back().text += m_piece;
        m_piece.clear();
    }

    QXmlStreamReader m_reader;
    QString m_piece;
};

// Text Qt's reader takes although it is no XML (it lets control characters
// into names), and text in which Qt's reader does not tell pieces apart the
// way the rules do: a reference to a blank, tab or line end makes a piece
// that is no layout though it reads as one.
bool outsideTheRules(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            return true;
    }
    static const QRegularExpression reference(QStringLiteral("&#(x0*(9|a|d|20)|0*(9|10|13|32));"),
                                              QRegularExpression::CaseInsensitiveOption);
    return text.contains(reference);
}

} // namespace

const XmlElement* XmlElement::child(const QString& childName) const
{
    for (const XmlElement& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

std::optional<XmlElement> readXmlDocument(const QString& text)
{
    if (outsideTheRules(text))
        return std::nullopt;
    return TreeReader(text).root();
}

std::optional<XmlElement> readXmlFragment(const QString& text)
{
    if (outsideTheRules(text))
        return std::nullopt;
    return TreeReader(QStringLiteral("<fragment>") + text + QStringLiteral("</fragment>")).root();
}

} // namespace kelvo::fuzz::oracle
