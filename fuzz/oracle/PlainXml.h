#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kelvo::fuzz::oracle {

// An XML element as the settings read it, through Qt's stream reader (the
// programs read XML with pugixml): its name, its text and its child
// elements in order. Attributes, comments and processing instructions carry
// no value. The text joins the pieces of character data between its
// markup; a piece of plain blanks, tabs and line ends (no reference in it)
// is layout and left out, a CDATA section always counts.
struct XmlElement
{
    QString name;
    QString text;
    std::vector<XmlElement> children;

    // The first child of that name; null when there is none.
    const XmlElement* child(const QString& childName) const;
    bool operator==(const XmlElement&) const = default;
};

// The document's root element; nullopt when the text is not a well-formed
// document to Qt's reader or has a document type declaration (whose
// entities the settings do not expand).
std::optional<XmlElement> readXmlDocument(const QString& text);
// Elements one after the other, as a section's text holds them: read as the
// children of an element around them.
std::optional<XmlElement> readXmlFragment(const QString& text);

} // namespace kelvo::fuzz::oracle
