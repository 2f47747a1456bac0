// The broadcaster's XML settings document as a user may have edited it: it is
// loaded, every value of every section is read as each type the program reads
// values as, and it is saved; the saved file must load again.
#include "broadcaster/shell/TConfigDoc_XML.h"
#include "fuzz/ScratchFolder.h"

#include <QSet>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <pugixml.hpp>

namespace {

using kelvo::ConfigDocPtr;
using kelvo::IConfigDoc;

// Deeper than any section the program keeps.
constexpr int kMaxDepth = 32;

void readValue(const IConfigDoc& section, const QString& name)
{
    const auto attempt = [](const auto& read) {
        try {
            read();
        } catch (const kelvo::Error&) {
            // A value that does not convert is refused with a message.
        }
    };
    attempt([&] { section.ReadString(name, QString()); });
    attempt([&] { section.ReadInteger(name, 0); });
    attempt([&] { section.ReadFloat(name, 0.0); });
    attempt([&] { section.ReadBool(name, false); });
    attempt([&] {
        char buffer[64];
        section.ReadBinary(name, buffer, int(sizeof buffer));
    });
}

// The section's own text tells which values and sub-sections it has.
void readSection(IConfigDoc& section, int depth)
{
    pugi::xml_document children;
    const std::string text = section.GetSectionText().toStdString();
    children.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_fragment);
    QSet<QString> seen;
    for (const pugi::xml_node child : children.children()) {
        const QString name = QString::fromUtf8(child.name());
        if (child.type() != pugi::node_element || seen.contains(name))
            continue;
        seen.insert(name);
        readValue(section, name);
        if (child.first_child().type() == pugi::node_element && depth < kMaxDepth)
            readSection(*section.GetSection(name), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    const QString path = scratch.path(QStringLiteral("sendrix.xml"));
    scratch.put(QStringLiteral("sendrix.xml"),
                QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        kelvo::TConfigDoc_XML document(path);
        readSection(document, 0);
        document.Save();
    } catch (const kelvo::ConfigDocUnreadable&) {
        return 0;
    }
    try {
        kelvo::TConfigDoc_XML saved(path);
    } catch (const kelvo::ConfigDocUnreadable&) {
        std::abort();
    }
    return 0;
}
