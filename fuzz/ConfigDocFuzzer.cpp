// The broadcaster's XML settings document as a user may have edited it: it is
// loaded, every value of every section is read as each type the program reads
// values as, and it is saved; the saved file must load again, and every value
// must read as it read before the save.
#include "broadcaster/shell/TConfigDoc_XML.h"
#include "fuzz/ScratchFolder.h"

#include <QSet>
#include <QStringList>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <pugixml.hpp>

namespace {

using kelvo::ConfigDocPtr;
using kelvo::IConfigDoc;

// Deeper than any section the program keeps.
constexpr int kMaxDepth = 32;

// What each read gave, one entry per value and type, in reading order.
using Readings = QStringList;

void readValue(const IConfigDoc& section, const QString& name, Readings& readings)
{
    const auto attempt = [&readings](const auto& read) {
        try {
            readings << read();
        } catch (const kelvo::Error& refusal) {
            // A value that does not convert is refused with a message.
            readings << QStringLiteral("refused: ") + refusal.text();
        }
    };
    attempt([&] { return section.ReadString(name, QString()); });
    attempt([&] { return QString::number(section.ReadInteger(name, 0)); });
    attempt([&] {
        const double value = section.ReadFloat(name, 0.0);
        return std::isnan(value) ? QStringLiteral("nan") : QString::number(value, 'g', 17);
    });
    attempt([&] { return QString::number(int(section.ReadBool(name, false))); });
    attempt([&] {
        char buffer[64];
        const int length = section.ReadBinary(name, buffer, int(sizeof buffer));
        return QString::fromLatin1(QByteArray(buffer, length).toHex());
    });
}

// The section's own text tells which values and sub-sections it has.
void readSection(IConfigDoc& section, int depth, Readings& readings)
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
        readings << QStringLiteral("%1/%2").arg(depth).arg(name);
        readValue(section, name, readings);
        if (child.first_child().type() == pugi::node_element && depth < kMaxDepth)
            readSection(*section.GetSection(name), depth + 1, readings);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kelvo::fuzz::ScratchFolder scratch;
    const QString path = scratch.path(QStringLiteral("sendrix.xml"));
    scratch.put(QStringLiteral("sendrix.xml"),
                QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    Readings before;
    try {
        kelvo::TConfigDoc_XML document(path);
        readSection(document, 0, before);
        document.Save();
    } catch (const kelvo::ConfigDocUnreadable&) {
        return 0;
    }
    Readings after;
    try {
        kelvo::TConfigDoc_XML saved(path);
        readSection(saved, 0, after);
    } catch (const kelvo::ConfigDocUnreadable&) {
        std::abort();
    }
    // A save writes back what was read: nothing may read otherwise now.
    if (after != before)
        std::abort();
    return 0;
}
