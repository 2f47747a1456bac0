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

private:
    struct Node;
    std::unique_ptr<Node> compile(const Filter& filter, const Table& table);
    bool evaluate(const Node& node, const char* record) const;
    bool compareField(const Node& node, const char* record) const;

    const std::array<unsigned char, 256>* m_fold = nullptr;
    std::unique_ptr<Node> m_root;
};

} // namespace kelvo::dbase
