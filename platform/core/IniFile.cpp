/*
 * Parses INI text into preamble lines and named sections of entries, and renders them back in the
 * same order through linefile. Comment and blank lines are stored as entries with an empty key, so
 * they are written back where they stood. Every lookup goes through findSection and findEntry,
 * which compare without regard to case. Writes change only the in-memory document; save() rewrites
 * the whole file atomically with the stored mode.
 */
#include "platform/core/IniFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/LineFile.h"

#include <QFileInfo>

namespace kelvo {

IniFile::IniFile(QString path, unsigned mode) : m_path(std::move(path)), m_mode(mode)
{
    // A missing file leaves the document empty but keeps the path, so save() creates the file.
    if (QFileInfo::exists(m_path))
        parse(readWholeFile(m_path, kSizeCap));
}

IniFile IniFile::fromBytes(const QByteArray& bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return ini;
}

void IniFile::parse(const QByteArray& bytes)
{
    // Lines before the first section header go to the preamble.
    Section* current = nullptr;
    for (const QString& raw : linefile::parse(bytes)) {
        const QString line = raw.trimmed();
        // "[ Main ]" gives the section "Main". A header repeated later, in any case, adds its
        // lines to the first section of that name.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = findSection(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The '=' must not be the first character, and a line starting with ';' stays a comment
        // even when it holds '='. " a = 1 " gives key "a" and value "1", while other lines are
        // kept raw and untrimmed.
        const bool isKey = eq > 0 && !line.startsWith(QLatin1Char(';'));
        Entry entry = isKey ? Entry{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()}
                            : Entry{QString(), raw};
        if (!current) {
            m_preamble.push_back(entry);
        } else if (isKey && findEntry(*current, entry.key)) {
            // The later duplicate is dropped from the document, so save() does not write it back.
            continue; // the profile functions see the first of two equal keys
        } else {
            current->entries.push_back(entry);
        }
    }
}

// Keys are rewritten as key=value without blanks, so "a = 1" comes back as "a=1".
QByteArray IniFile::toBytes() const
{
    QStringList lines;
    auto put = [&lines](const Entry& e) {
        lines.append(e.key.isEmpty() ? e.value : e.key + QLatin1Char('=') + e.value);
    };
    for (const Entry& e : m_preamble)
        put(e);
    for (const Section& s : m_sections) {
        lines.append(QLatin1Char('[') + s.name + QLatin1Char(']'));
        for (const Entry& e : s.entries)
            put(e);
    }
    return linefile::render(lines);
}

void IniFile::save() const
{
    writeFileAtomically(m_path, toBytes(), m_mode);
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // The non-const overload reuses the const search; the cast is sound because *this is not const
    // here.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Entry* IniFile::findEntry(const Section& section, const QString& key)
{
    for (const Entry& e : section.entries)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && findEntry(*s, key);
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section& s : m_sections)
        names.append(s.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty())
                names.append(e.key);
    return names;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const
{
    const Section* s = findSection(section);
    const Entry* e = s ? findEntry(*s, key) : nullptr;
    return e ? e->value : fallback;
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    // A missing key reads as an empty string, which toInt rejects, so it gives the fallback, as
    // "12abc" does.
    const int value = readString(section, key).toInt(&ok);
    return ok ? value : fallback;
}

bool IniFile::readBool(const QString& section, const QString& key, bool fallback) const
{
    // Any number other than 0 is true; "yes" is no number and gives the fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Section* s = findSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    if (auto* e = const_cast<Entry*>(findEntry(*s, key))) {
        e->value = value;
        return;
    }
    // New keys go after the last key, before trailing blank lines.
    auto pos = s->entries.end();
    // For the entries [a=1, "", ""] the new key goes in at index 1. A non-blank comment stops the
    // walk.
    while (pos != s->entries.begin() && std::prev(pos)->key.isEmpty() &&
           std::prev(pos)->value.trimmed().isEmpty())
        --pos;
    s->entries.insert(pos, Entry{key, value});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    // Removes every entry matching the key; a section that ends up empty stays in place.
    if (Section* s = findSection(section))
        std::erase_if(s->entries, [&](const Entry& e) {
            return !e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0;
        });
}

void IniFile::eraseSection(const QString& section)
{
    // Removes every section matching the name, in any case, together with all its entries.
    std::erase_if(m_sections, [&](const Section& s) {
        return s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
}

} // namespace kelvo
