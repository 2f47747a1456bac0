#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo::fuzz::oracle {

// A filter evaluated from its text alone, by the rules the programs rely on:
// FIELD='constant' (two apostrophes inside stand for one), comparisons
// joined by AND and OR in any letter case (AND binding closer) and
// parentheses; a constant ending in * passes every value that begins with
// the text before it, any other must equal the value (its trailing blanks
// are padding); under the case option letters compare in upper case.
class PlainFilter
{
public:
    // nullopt for a text these rules do not read.
    static std::optional<PlainFilter> parse(const QString& text);

    // fieldText: a field's stored text, padding included.
    using FieldText = std::function<QString(const QString& field)>;
    bool passes(const FieldText& fieldText, bool caseInsensitive) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};

} // namespace kelvo::fuzz::oracle
