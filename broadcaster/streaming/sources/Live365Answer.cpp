/*
 * Turns the service's XML reply into a Live365Answer: the text reaches pugixml as UTF-8 bytes, and
 * the document element's named children fill the fields, with only Code required to be a number.
 */
#include "broadcaster/streaming/sources/Live365Answer.h"

#include "platform/core/Error.h"

#include <pugixml.hpp>

namespace kelvo {

namespace {

// The text of a child of the document element; a missing one is empty.
QString childText(const pugi::xml_node& root, const char* name)
{
    return QString::fromUtf8(root.child(name).text().get());
}

} // namespace

Live365Answer ParseLive365Answer(const QString& text)
{
    pugi::xml_document document;
    const QByteArray bytes = text.toUtf8();
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.constData(), bytes.size());
    if (!parsed)
        throw Error(QString::fromUtf8(parsed.description()));
    const pugi::xml_node root = document.document_element();
    Live365Answer answer;
    // Trimmed so " 200 " still reads as 200; a missing Code, or no document element, gives empty
    // text, which toInt rejects.
    const QString code = childText(root, "Code").trimmed();
    bool isNumber = false;
    answer.code = code.toInt(&isNumber);
    if (!isNumber)
        throw Error(QStringLiteral("\"%1\" is not a valid integer value").arg(code.left(32)));
    answer.reason = childText(root, "Reason");
    answer.status = childText(root, "Stream_status");
    answer.address = childText(root, "Stream_addr");
    return answer;
}

} // namespace kelvo
