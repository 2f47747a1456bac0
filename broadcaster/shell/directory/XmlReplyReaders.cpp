/*
 * Reads a named child's text from a server reply as a string or as a number; all readers go
 * through childText, and the number readers return the fallback for blank text and throw for text
 * that does not parse.
 */
#include "broadcaster/shell/directory/XmlReplyReaders.h"

#include "platform/core/Error.h"

#include <QLocale>

namespace kelvo {
namespace {

QString childText(pugi::xml_node element, const QString& name)
{
    const std::string key = name.toStdString();
    pugi::xml_node child = element.child(key.c_str());
    if (!child)
        child = element.append_child(key.c_str());
    return QString::fromUtf8(child.text().get());
}

Error notANumber(const QString& text, const QString& name)
{
    return Error(
        QStringLiteral("\"%1\" in the server's reply is not a number (%2)").arg(text, name));
}

} // namespace

QString GetXMLChildString(pugi::xml_node element, const QString& name, const QString&)
{
    // An element's text is never null, so the default is never needed.
    return childText(element, name);
}

double GetXMLChildFloat(pugi::xml_node element, const QString& name, double fallback)
{
    const QString text = childText(element, name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    // The C locale reads "2.5" as 2.5 whatever the user's locale.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw notANumber(text, name);
    return value;
}

std::int64_t GetXMLChildInt64(pugi::xml_node element, const QString& name, std::int64_t fallback)
{
    const QString text = childText(element, name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    // The text is already trimmed, so " 42 " reads as 42.
    const std::int64_t value = text.toLongLong(&ok);
    if (!ok)
        throw notANumber(text, name);
    return value;
}

} // namespace kelvo
