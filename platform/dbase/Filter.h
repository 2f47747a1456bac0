#pragma once

#include <QString>
#include <memory>

namespace kelvo::dbase {

// A filter as structured predicates: comparisons of a field with a constant,
// parentheses, and AND/OR connectives. Built by code, never parsed from user
// text. It keeps its grouping and the spelling of each connective so that
// text() gives back the filter text the programs show, e.g.
// "(TYPE='Music') AND ((TITLE='B*'))".
class Filter
{
public:
    enum class Kind
    {
        None,
        Compare,
        Group,
        And,
        Or
    };

    // No filter: every row passes.
    Filter() = default;

    // FIELD='constant'. A constant ending in * matches every value that
    // begins with the text before the star, as the engine's filters did.
    static Filter compare(const QString& field, const QString& constant);
    // FIELD='prefix*'.
    static Filter beginsWith(const QString& field, const QString& prefix);
    // FIELD='value' compared for equality whatever the value holds: a
    // trailing * typed by an operator matches itself.
    static Filter equals(const QString& field, const QString& value);
    // (inner)
    static Filter group(const Filter& inner);
    static Filter both(const Filter& left, const Filter& right,
                       const QString& spelling = QStringLiteral("AND"));
    static Filter either(const Filter& left, const Filter& right,
                         const QString& spelling = QStringLiteral("or"));

    bool isEmpty() const { return !m_node; }
    Kind kind() const { return m_node ? m_node->kind : Kind::None; }
    // Compare nodes: the field name and the constant as the program gave it.
    QString field() const { return m_node ? m_node->field : QString(); }
    QString constant() const { return m_node ? m_node->constant : QString(); }
    // Compare nodes made by equals(): no star in the constant has a meaning.
    bool isExact() const { return m_node && m_node->exact; }
    // Group: the inner filter; And/Or: the two sides.
    Filter left() const;
    Filter right() const;

    // The filter in the engine's syntax; apostrophes in constants are doubled.
    QString text() const;

    bool operator==(const Filter& other) const { return text() == other.text(); }

private:
    struct Node
    {
        Kind kind = Kind::None;
        QString field;
        QString constant;
        QString spelling;
        bool exact = false;
        std::shared_ptr<const Node> left;
        std::shared_ptr<const Node> right;
    };
    explicit Filter(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    static Filter connect(Kind kind, const Filter& left, const Filter& right,
                          const QString& spelling);
    static QString render(const Node& node);

    std::shared_ptr<const Node> m_node;
};

} // namespace kelvo::dbase
