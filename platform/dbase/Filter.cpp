/*
 * Builds immutable filter trees whose nodes are shared by pointer, so copying a Filter, or using
 * it as one side of a larger one, never copies its subtrees. Each factory fills one node, and
 * render walks the tree recursively to produce the engine's text.
 */
#include "platform/dbase/Filter.h"

namespace kelvo::dbase {

Filter Filter::compare(const QString& field, const QString& constant)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Compare;
    node->field = field;
    node->constant = constant;
    return Filter(std::move(node));
}

Filter Filter::beginsWith(const QString& field, const QString& prefix)
{
    // Not exact, so the appended star is read as a prefix match: beginsWith("TITLE", "B") gives
    // TITLE='B*'.
    return compare(field, prefix + QLatin1Char('*'));
}

Filter Filter::equals(const QString& field, const QString& value)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Compare;
    node->field = field;
    node->constant = value;
    node->exact = true;
    return Filter(std::move(node));
}

Filter Filter::group(const Filter& inner)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Group;
    // A group keeps its inner filter on the left side only; right stays empty.
    node->left = inner.m_node;
    return Filter(std::move(node));
}

Filter Filter::both(const Filter& left, const Filter& right, const QString& spelling)
{
    return connect(Kind::And, left, right, spelling);
}

Filter Filter::either(const Filter& left, const Filter& right, const QString& spelling)
{
    return connect(Kind::Or, left, right, spelling);
}

Filter Filter::connect(Kind kind, const Filter& left, const Filter& right, const QString& spelling)
{
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->spelling = spelling;
    node->left = left.m_node;
    node->right = right.m_node;
    return Filter(std::move(node));
}

Filter Filter::left() const
{
    return m_node ? Filter(m_node->left) : Filter();
}

Filter Filter::right() const
{
    return m_node ? Filter(m_node->right) : Filter();
}

QString Filter::text() const
{
    return m_node ? render(*m_node) : QString();
}

QString Filter::render(const Node& node)
{
    const auto side = [](const std::shared_ptr<const Node>& n) {
        return n ? render(*n) : QString();
    };
    switch (node.kind) {
    case Kind::Compare: {
        QString quoted = node.constant;
        // Doubling keeps the quoting intact: the constant O'Neil renders as NAME='O''Neil'.
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        return node.field + QStringLiteral("='") + quoted + QLatin1Char('\'');
    }
    case Kind::Group:
        return QLatin1Char('(') + side(node.left) + QLatin1Char(')');
    case Kind::And:
    case Kind::Or:
        // The spelling is kept as given, so either() renders a lower-case "or" by default; an
        // empty side renders as nothing.
        return side(node.left) + QLatin1Char(' ') + node.spelling + QLatin1Char(' ') +
               side(node.right);
    case Kind::None:
        break;
    }
    // Kind::None renders as an empty string.
    return {};
}

} // namespace kelvo::dbase
