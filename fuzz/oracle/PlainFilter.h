#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace kelvo::fuzz::oracle {

// A filter built from what a program was asked for, evaluated by the rules
// the programs rely on: a comparison of a field with a value, joined by AND
// and OR; an equal value must equal the field's text (trailing blanks are
// padding), a prefix must begin it; under the case option letters compare
// in upper case.
class PlainFilter
{
public:
    static PlainFilter equal(const QString& field, const QString& value);
    static PlainFilter beginsWith(const QString& field, const QString& prefix);
    // A constant of the filter syntax: one ending in * begins the value with
    // the text before the star, any other equals it.
    static PlainFilter constant(const QString& field, const QString& constant);
    static PlainFilter both(const PlainFilter& left, const PlainFilter& right);
    static PlainFilter either(const PlainFilter& left, const PlainFilter& right);

    // fieldText: a field's stored text, padding included.
    using FieldText = std::function<QString(const QString& field)>;
    bool passes(const FieldText& fieldText, bool caseInsensitive) const;

    struct Node;

private:
    explicit PlainFilter(std::shared_ptr<const Node> root) : m_root(std::move(root)) {}

    std::shared_ptr<const Node> m_root;
};

} // namespace kelvo::fuzz::oracle
