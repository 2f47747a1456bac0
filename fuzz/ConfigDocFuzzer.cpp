// The broadcaster's XML settings document as a user may have edited it. Read
// apart from the program by Qt's XML reader (the program reads it with
// pugixml), a well-formed document gives elements and their texts; the
// program must load it, read each value as that text (as a string, as an
// integer, as hex bytes), save it, and the saved file must read back, by
// the same plain reader, to the same elements and texts. A document whose
// bytes are no UTF-8 is read as its UTF-8 decoding, each broken piece one
// replacement character, as the program promises.
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "fuzz/ScratchFolder.h"
#include "fuzz/oracle/PlainValues.h"
#include "fuzz/oracle/PlainXml.h"

#include <QFile>
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using kelvo::IConfigDoc;
using kelvo::fuzz::oracle::plainHex;
using kelvo::fuzz::oracle::plainInteger;
using kelvo::fuzz::oracle::XmlElement;

// Deeper than any section the program keeps.
constexpr int kMaxDepth = 32;
// The program refuses a document nested deeper than this.
constexpr int kDeepestNesting = 64;

void checkValue(const IConfigDoc& section, const XmlElement& value)
{
    if (section.ReadString(value.name, QStringLiteral("(none)")) != value.text ||
        section.ReadInteger(value.name, 7) != plainInteger(value.text).value_or(7))
        std::abort();
    char buffer[64];
    std::optional<QByteArray> read;
    try {
        read = QByteArray(buffer, section.ReadBinary(value.name, buffer, int(sizeof buffer)));
    } catch (const kelvo::Error&) {
        // A value that is no hex bytes is refused with a message.
    }
    if (read != plainHex(value.text, int(sizeof buffer)))
        std::abort();
}

// Each value of the section read as the plain reading gives it: the first
// element of each name, as the program reads values.
void checkSection(IConfigDoc& section, const XmlElement& element, int depth)
{
    for (const XmlElement& child : element.children) {
        if (element.child(child.name) != &child)
            continue;
        checkValue(section, child);
        if (!child.children.empty() && depth < kMaxDepth)
            checkSection(*section.GetSection(child.name), child, depth + 1);
    }
}

int depthOf(const XmlElement& element)
{
    int deepest = 0;
    for (const XmlElement& child : element.children)
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

// The text the program reads: UTF-8, a leading byte-order mark dropped.
// nullopt for one that names another encoding.
std::optional<QString> documentText(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression declared(
        QStringLiteral("^<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)"));
    const QRegularExpressionMatch match = declared.match(text);
    if (match.hasMatch() &&
        match.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return text;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    const QString path = scratch.path(QStringLiteral("sendrix.xml"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    scratch.put(QStringLiteral("sendrix.xml"), bytes);
    const std::optional<QString> text = documentText(bytes);
    const std::optional<XmlElement> plain =
        text ? kelvo::fuzz::oracle::readXmlDocument(*text) : std::nullopt;
    // Well-formed and not nested too deep: the program reads it.
    const bool readable = plain && depthOf(*plain) <= kDeepestNesting;
    try {
        kelvo::TConfigDoc_XML document(path);
        if (plain)
            checkSection(document, *plain, 0);
        document.Save();
    } catch (const kelvo::ConfigDocUnreadable&) {
        if (readable)
            std::abort();
        return 0;
    }
    try {
        kelvo::TConfigDoc_XML saved(path);
        if (plain)
            checkSection(saved, *plain, 0);
    } catch (const kelvo::ConfigDocUnreadable&) {
        std::abort();
    }
    // What the save wrote is the document read plainly, but for the
    // program's name and version on the root.
    const std::optional<XmlElement> written =
        kelvo::fuzz::oracle::readXmlDocument(QString::fromUtf8(readAll(path)));
    if (plain && written != plain)
        std::abort();
    return 0;
}
