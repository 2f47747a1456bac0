#pragma once

#include "platform/core/AtomicFile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvo {

// An INI file as the Windows profile functions see it: sections and keys
// match without regard to case, values are kept as stored (surrounding blanks
// trimmed), and the order of sections and keys survives a rewrite. Lines that
// are neither sections nor keys (comments) are kept where they stood.
class IniFile
{
public:
    // Window positions, aliases and the like: a few keys per window or
    // alias, thousands of them within the cap.
    static constexpr FileSizeCap kSizeCap{1024 * 1024, "a settings file"};

    IniFile() = default;
    // Reads the file; a missing file gives an empty document. Throws
    // kelvo::Error when it cannot be read or is larger than the cap.
    explicit IniFile(QString path, unsigned mode = 0644);

    static IniFile fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    const QString& path() const { return m_path; }
    // Rewrites the whole file atomically; throws kelvo::Error on failure.
    void save() const;

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QString readString(const QString& section, const QString& key,
                       const QString& fallback = QString()) const;
    // Like the profile functions: a value that is not a number gives the fallback.
    int readInteger(const QString& section, const QString& key, int fallback) const;
    bool readBool(const QString& section, const QString& key, bool fallback) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

private:
    struct Entry
    {
        QString key; // empty for a kept comment or blank line
        QString value;
    };
    struct Section
    {
        QString name;
        std::vector<Entry> entries;
    };

    void parse(const QByteArray& bytes);
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    static const Entry* findEntry(const Section& section, const QString& key);

    QString m_path;
    unsigned m_mode = 0644;
    std::vector<Entry> m_preamble;
    std::vector<Section> m_sections;
};

} // namespace kelvo
