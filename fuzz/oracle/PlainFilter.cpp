/*
 * Evaluates a filter tree built by the static factories, independently of the program under test.
 * Each factory wraps one immutable Node in a shared pointer. both and either point at their
 * operands' existing roots, so one subtree may belong to several filters. passes hands the root to
 * passesNode, which recurses through And and Or nodes and reads leaf fields through the caller's
 * FieldText callback.
 */
#include "fuzz/oracle/PlainFilter.h"

#include "fuzz/oracle/Windows1252.h"

namespace kelvo::fuzz::oracle {

// Leaves (Equal, BeginsWith) use field and value. And and Or nodes use left and right, which both
// and either take from filters that already exist.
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
    QString value;
    std::shared_ptr<const Node> left;
    std::shared_ptr<const Node> right;
};

namespace {

// Drops trailing blanks and NUL characters only; leading blanks still count in an equality test.
QString withoutPadding(QString text)
{
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == QChar(0)))
        text.chop(1);
    return text;
}

bool passesNode(const PlainFilter::Node& node, const PlainFilter::FieldText& fieldText,
                bool caseInsensitive)
{
    // And and Or short-circuit through && and ||, so the right subtree's fields are not read when
    // the left side decides the result.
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
    QString text = fieldText(node.field);
    QString value = node.value;
    // Both sides are upper-cased before either kind of comparison, so the case option affects
    // prefixes as well as equality.
    if (caseInsensitive) {
        text = upperInWindows1252(text);
        value = upperInWindows1252(value);
    }
    // A prefix is tested against the text with its padding still on, while equality strips padding
    // from both sides, so "AB" equals a stored "AB  ".
    if (node.kind == PlainFilter::Node::BeginsWith)
        return text.startsWith(value);
    return withoutPadding(text) == withoutPadding(value);
}

} // namespace

PlainFilter PlainFilter::equal(const QString& field, const QString& value)
{
    return PlainFilter(std::make_shared<const Node>(Node{Node::Equal, field, value, {}, {}}));
}

PlainFilter PlainFilter::beginsWith(const QString& field, const QString& prefix)
{
    return PlainFilter(std::make_shared<const Node>(Node{Node::BeginsWith, field, prefix, {}, {}}));
}

PlainFilter PlainFilter::constant(const QString& field, const QString& constant)
{
    // Only one trailing star is removed. "AB**" is therefore the prefix "AB*", and a lone "*" is
    // an empty prefix that every text begins with.
    return constant.endsWith(u'*') ? beginsWith(field, constant.chopped(1))
                                   : equal(field, constant);
}

PlainFilter PlainFilter::both(const PlainFilter& left, const PlainFilter& right)
{
    return PlainFilter(
        std::make_shared<const Node>(Node{Node::And, {}, {}, left.m_root, right.m_root}));
}

PlainFilter PlainFilter::either(const PlainFilter& left, const PlainFilter& right)
{
    return PlainFilter(
        std::make_shared<const Node>(Node{Node::Or, {}, {}, left.m_root, right.m_root}));
}

bool PlainFilter::passes(const FieldText& fieldText, bool caseInsensitive) const
{
    return passesNode(*m_root, fieldText, caseInsensitive);
}

} // namespace kelvo::fuzz::oracle
