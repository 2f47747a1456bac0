#pragma once

#include "platform/dbase/Filter.h"

#include <QByteArray>
#include <array>
#include <memory>

namespace kelvo::dbase {

class Table;

// A filter bound to one table's field layout and evaluated on the stored
// record bytes: no text is decoded while rows are tested.
class RowPredicate
{
public:
    // Throws NotFound when the filter names a field the table lacks.
    RowPredicate(const Filter& filter, const Table& table, bool caseInsensitive);
    ~RowPredicate();
    RowPredicate(const RowPredicate&) = delete;
    RowPredicate& operator=(const RowPredicate&) = delete;

    bool matches(const char* record) const;

    // The compiled filter, for code that answers it from other copies of the
    // fields (SearchColumns). Group nodes are gone; a missing side of And/Or
    // passes every row; a null root passes every row.
    struct Node
    {
        Filter::Kind kind = Filter::Kind::None;
        int field = -1;
        int offset = 0;
        int length = 0;
        bool skipLeadingBlanks = false; // numbers are stored right-aligned
        bool prefix = false;
        QByteArray constant; // encoded, folded when the option asks for it
        std::unique_ptr<Node> left;
        std::unique_ptr<Node> right;
    };
    const Node* root() const { return m_root.get(); }
    // The folding table under the case-insensitive option; null without it.
    const std::array<unsigned char, 256>* fold() const { return m_fold; }
    // A comparison node against the node's field bytes (length bytes).
    bool matchesField(const Node& node, const char* field) const;
    // The same against a copy of the field kept without its trailing blanks
    // and zero bytes: size bytes (at most the field's length) that stand for
    // the field with blanks after them. Not for numbers (skipLeadingBlanks).
    bool matchesStored(const Node& node, const char* value, int size) const;

private:
    std::unique_ptr<Node> compile(const Filter& filter, const Table& table);
    bool evaluate(const Node& node, const char* record) const;

    const std::array<unsigned char, 256>* m_fold = nullptr;
    std::unique_ptr<Node> m_root;
};

} // namespace kelvo::dbase
