#pragma once

#include <QString>

namespace kelvo {

// Opens one address (a web or "mailto:" address) with the desktop's opener.
// The address is handed over as one argument and never passes a shell.
class TmoxUrl
{
public:
    static constexpr const char* kDefaultOpener = "xdg-open";

    // opener: a program name looked up on PATH, or a path.
    explicit TmoxUrl(QString url = QString(), QString opener = QString::fromLatin1(kDefaultOpener));

    const QString& url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    // Does nothing when no opener is installed; throws kelvo::Error
    // "Couldn't launch default browser" when the opener cannot be started.
    void Execute() const;

private:
    QString m_url;
    QString m_opener;
};

} // namespace kelvo
