#pragma once

#include <QString>
#include <pugixml.hpp>

namespace kelvo {

// Loads a statistics document; throws kelvo::Error with the parser's
// description when it is no well-formed XML or has no document element.
void LoadRelayXml(pugi::xml_document& document, const QString& text);
// The text of the named child element; empty when there is none.
QString ChildText(const pugi::xml_node& node, const char* name);

// Status texts filled with a number and a text, the text taken as it is.
QString FormatCodeText(const char* pattern, int code, const QString& text);

} // namespace kelvo
