#pragma once

#include <QString>
#include <cstdint>
#include <pugixml.hpp>

namespace kelvo {

// Readers for the XML replies of streaming servers. The child is fetched by
// name and created empty when missing (the reply is never saved).

QString GetXMLChildString(pugi::xml_node element, const QString& name, const QString& fallback);
// The default for an empty text; a text that is not a number throws kelvo::Error.
double GetXMLChildFloat(pugi::xml_node element, const QString& name, double fallback);
std::int64_t GetXMLChildInt64(pugi::xml_node element, const QString& name, std::int64_t fallback);

} // namespace kelvo
