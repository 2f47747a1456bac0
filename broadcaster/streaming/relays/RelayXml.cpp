/*
 * Wraps pugixml loading, child-text reading and status formatting for the relay parsers.
 */
#include "broadcaster/streaming/relays/RelayXml.h"

#include "platform/core/Error.h"

namespace kelvo {

void LoadRelayXml(pugi::xml_document& document, const QString& text)
{
    // The text is given as UTF-8 with that encoding named, so the parser does not guess it. The
    // offset in the error counts bytes of this UTF-8 copy.
    const QByteArray bytes = text.toUtf8();
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                             pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        throw Error(QStringLiteral("%1 at offset %2")
                        .arg(QString::fromUtf8(result.description()))
                        .arg(result.offset));
    if (!document.document_element())
        throw Error(QStringLiteral("The document has no root element"));
}

QString ChildText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.child(name).child_value());
}

QString FormatCodeText(const char* pattern, int code, const QString& text)
{
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside text is not
    // substituted again.
    return QString::fromLatin1(pattern).arg(QString::number(code), text);
}

} // namespace kelvo
