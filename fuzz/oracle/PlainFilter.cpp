#include "fuzz/oracle/PlainFilter.h"

#include "fuzz/oracle/Windows1252.h"

namespace kelvo::fuzz::oracle {

struct PlainFilter::Node
{
    enum Kind
    {
        Equal,
        BeginsWith,
        And,
        Or
    } kind = Equal;
    QString field;
    QString constant;
    std::shared_ptr<const Node> left;
    std::shared_ptr<const Node> right;
};

namespace {

using NodePtr = std::shared_ptr<const PlainFilter::Node>;

class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) {}

    NodePtr whole()
    {
        NodePtr node = either();
        skipBlanks();
        return node && m_at == m_text.size() ? node : nullptr;
    }

private:
    NodePtr either()
    {
        return joined(PlainFilter::Node::Or, "OR", [this] { return both(); });
    }
    NodePtr both()
    {
        return joined(PlainFilter::Node::And, "AND", [this] { return single(); });
    }

    template <class Side> NodePtr joined(PlainFilter::Node::Kind kind, const char* word, Side side)
    {
        NodePtr node = side();
        while (node && takeWord(word)) {
            auto joint = std::make_shared<PlainFilter::Node>();
            joint->kind = kind;
            joint->left = node;
            joint->right = side();
            if (!joint->right)
                return nullptr;
            node = joint;
        }
        return node;
    }

    NodePtr single()
    {
        skipBlanks();
        if (take(u'(')) {
            NodePtr inner = either();
            skipBlanks();
            return inner && take(u')') ? inner : nullptr;
        }
        return comparison();
    }

    NodePtr comparison()
    {
        auto node = std::make_shared<PlainFilter::Node>();
        while (m_at < m_text.size() && (m_text[m_at].isLetterOrNumber() || m_text[m_at] == u'_'))
            node->field += m_text[m_at++];
        skipBlanks();
        if (node->field.isEmpty() || !take(u'='))
            return nullptr;
        skipBlanks();
        if (!take(u'\''))
            return nullptr;
        for (;;) {
            if (m_at >= m_text.size())
                return nullptr;
            const QChar c = m_text[m_at++];
            if (c != u'\'') {
                node->constant += c;
                continue;
            }
            if (!take(u'\''))
                break;
            node->constant += u'\'';
        }
        if (node->constant.endsWith(u'*')) {
            node->kind = PlainFilter::Node::BeginsWith;
            node->constant.chop(1);
        }
        return node;
    }

    bool takeWord(const char* word)
    {
        skipBlanks();
        const QString w = QString::fromLatin1(word);
        const qsizetype end = m_at + w.size();
        if (m_text.mid(m_at, w.size()).compare(w, Qt::CaseInsensitive) != 0 ||
            (end < m_text.size() && m_text[end] != u' ' && m_text[end] != u'('))
            return false;
        m_at = end;
        return true;
    }

    bool take(QChar c)
    {
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    void skipBlanks()
    {
        while (m_at < m_text.size() && m_text[m_at] == u' ')
            ++m_at;
    }

    const QString& m_text;
    qsizetype m_at = 0;
};

QString withoutPadding(QString text)
{
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == QChar(0)))
        text.chop(1);
    return text;
}

bool passesNode(const PlainFilter::Node& node, const PlainFilter::FieldText& fieldText,
                bool caseInsensitive)
{
    switch (node.kind) {
    case PlainFilter::Node::And:
        return passesNode(*node.left, fieldText, caseInsensitive) &&
               passesNode(*node.right, fieldText, caseInsensitive);
    case PlainFilter::Node::Or:
        return passesNode(*node.left, fieldText, caseInsensitive) ||
               passesNode(*node.right, fieldText, caseInsensitive);
    case PlainFilter::Node::Equal:
    case PlainFilter::Node::BeginsWith:
        break;
    }
    QString value = fieldText(node.field);
    QString constant = node.constant;
    if (caseInsensitive) {
        value = upperInWindows1252(value);
        constant = upperInWindows1252(constant);
    }
    if (node.kind == PlainFilter::Node::BeginsWith)
        return value.startsWith(constant);
    return withoutPadding(value) == withoutPadding(constant);
}

} // namespace

std::optional<PlainFilter> PlainFilter::parse(const QString& text)
{
    Parser parser(text);
    PlainFilter filter;
    filter.m_root = parser.whole();
    if (!filter.m_root)
        return std::nullopt;
    return filter;
}

bool PlainFilter::passes(const FieldText& fieldText, bool caseInsensitive) const
{
    return passesNode(*m_root, fieldText, caseInsensitive);
}

} // namespace kelvo::fuzz::oracle
