/*
 * Turns a Filter into a tree of byte comparisons against raw table rows, so testing a row needs no
 * decoding. Constants are encoded in the table's code page and, for case-insensitive matching,
 * folded once at compile time; only the row bytes are folded per test. Groups disappear during
 * compiling, and an empty side of AND or OR counts as true.
 */
#include "platform/dbase/RowPredicate.h"

#include "platform/dbase/Table.h"

namespace kelvo::dbase {

RowPredicate::RowPredicate(const Filter& filter, const Table& table, bool caseInsensitive)
{
    if (caseInsensitive)
        m_fold = &table.codePage().foldTable();
    m_root = compile(filter, table);
}

RowPredicate::~RowPredicate() = default;

std::unique_ptr<RowPredicate::Node> RowPredicate::compile(const Filter& filter, const Table& table)
{
    if (filter.isEmpty())
        return nullptr;
    auto node = std::make_unique<Node>();
    node->kind = filter.kind();
    switch (filter.kind()) {
    case Filter::Kind::Compare: {
        const int field = table.requireField(filter.field());
        const FieldDef& def = table.fields()[std::size_t(field)];
        node->field = field;
        node->offset = table.fieldOffset(field);
        node->length = def.length;
        // Numbers are stored right-aligned, so leading blanks are skipped: a 5-byte N field
        // holding "   42" matches the constant 42.
        node->skipLeadingBlanks = def.type == 'N' || def.type == 'F';
        QString constant = filter.constant();
        if (!filter.isExact() && constant.endsWith(QLatin1Char('*'))) {
            node->prefix = true;
            constant.chop(1);
        }
        QByteArray bytes = table.codePage().encode(constant);
        // For equality, trailing blanks in the constant would only meet padding, which
        // matchesField checks separately. A prefix keeps them, so 'ROCK *' still needs the blank.
        if (!node->prefix) {
            while (bytes.endsWith(' '))
                bytes.chop(1);
        }
        if (m_fold)
            for (char& c : bytes)
                c = char((*m_fold)[static_cast<unsigned char>(c)]);
        node->constant = bytes;
        break;
    }
    case Filter::Kind::Group:
        // Parentheses only matter to the text; the tree already holds the grouping.
        return compile(filter.left(), table);
    case Filter::Kind::And:
    case Filter::Kind::Or:
        node->left = compile(filter.left(), table);
        node->right = compile(filter.right(), table);
        break;
    case Filter::Kind::None:
        return nullptr;
    }
    return node;
}

bool RowPredicate::matches(const char* record) const
{
    // A filter that compiled to nothing passes every record.
    return !m_root || evaluate(*m_root, record);
}

bool RowPredicate::evaluate(const Node& node, const char* record) const
{
    switch (node.kind) {
    case Filter::Kind::Compare:
        return matchesField(node, record + node.offset);
    case Filter::Kind::Group:
        break;
    case Filter::Kind::And:
        return (!node.left || evaluate(*node.left, record)) &&
               (!node.right || evaluate(*node.right, record));
    case Filter::Kind::Or:
        return (!node.left || evaluate(*node.left, record)) ||
               (!node.right || evaluate(*node.right, record));
    case Filter::Kind::None:
        break;
    }
    // Group nodes never survive compile, so they and None fall through to true.
    return true;
}

bool RowPredicate::matchesField(const Node& node, const char* field) const
{
    const auto* value = reinterpret_cast<const unsigned char*>(field);
    int length = node.length;
    if (node.skipLeadingBlanks)
        while (length > 0 && *value == ' ') {
            ++value;
            --length;
        }
    const auto* constant = reinterpret_cast<const unsigned char*>(node.constant.constData());
    const int constantLength = int(node.constant.size());
    // A constant longer than the field, or than a number's digits, can never match.
    if (constantLength > length)
        return false;
    if (m_fold) {
        const auto& fold = *m_fold;
        for (int i = 0; i < constantLength; ++i)
            if (fold[value[i]] != constant[i])
                return false;
    } else {
        // Constants are a few bytes: a loop beats a call to memcmp per row.
        for (int i = 0; i < constantLength; ++i)
            if (value[i] != constant[i])
                return false;
    }
    // A prefix needs nothing more: TITLE='B*' matches any title whose first byte is B.
    if (node.prefix)
        return true;
    // Equality: the rest of the stored value is padding.
    for (int i = constantLength; i < length; ++i)
        if (value[i] != ' ' && value[i] != 0)
            return false;
    return true;
}

bool RowPredicate::matchesStored(const Node& node, const char* value, int size) const
{
    const auto* stored = reinterpret_cast<const unsigned char*>(value);
    const auto* constant = reinterpret_cast<const unsigned char*>(node.constant.constData());
    const int constantLength = int(node.constant.size());
    // Checks a value held outside the record, size bytes long. Positions past size count as
    // blanks, and a value longer than the field never matches. Unlike matchesField, this does not
    // skip leading blanks.
    if (constantLength > node.length || size > node.length)
        return false;
    const auto byteAt = [&](int i) -> unsigned char {
        const unsigned char b = i < size ? stored[i] : ' ';
        return m_fold ? (*m_fold)[b] : b;
    };
    for (int i = 0; i < constantLength; ++i)
        if (byteAt(i) != constant[i])
            return false;
    if (node.prefix)
        return true;
    // Equality: the rest of the stored value is padding.
    for (int i = constantLength; i < size; ++i)
        if (stored[i] != ' ' && stored[i] != 0)
            return false;
    return true;
}

} // namespace kelvo::dbase
