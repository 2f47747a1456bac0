#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>

namespace kelvo::dbase {

// The code page of a table's text, chosen by its language-driver byte.
class CodePage
{
public:
    // 0x00, 0x03 and 0x57-0x59 (and drivers this layer does not know) are
    // Windows-1252; 0x01 437, 0x02 850, 0x64 852, 0x65 866, 0xC8 1250, 0xC9 1251.
    static const CodePage& forLanguageDriver(unsigned char driver);
    static const CodePage& windows1252();
    // The page of that number (437, 850, 852, 866, 1250, 1251); Windows-1252
    // for any other.
    static const CodePage& forNumber(int number);
    // The language-driver byte that names this page in a table's header.
    unsigned char languageDriver() const;

    int number() const { return m_number; }
    // As messages name it: "Windows-1252", "code page 852".
    QString name() const;
    QString decode(const char* data, qsizetype size) const;
    QString decode(const QByteArray& bytes) const
    {
        return decode(bytes.constData(), bytes.size());
    }
    // Characters the code page lacks become '?'.
    QByteArray encode(const QString& text) const;
    // Where the first character the code page lacks starts in text; -1 when
    // it holds them all.
    qsizetype unstorableAt(const QString& text) const;
    // Each byte to the byte of its upper-case letter (itself when it has none):
    // filters with the case-insensitive option compare folded bytes.
    const std::array<unsigned char, 256>& foldTable() const { return m_fold; }

    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

private:
    // upperHalf: the characters of bytes 0x80-0xFF; null for Windows-1252.
    CodePage(int number, const char16_t* upperHalf);
    QChar toUnicode(unsigned char byte) const;
    bool fromUnicode(QChar ch, unsigned char& byte) const;

    int m_number;
    const char16_t* m_upperHalf;
    QHash<char16_t, unsigned char> m_reverse;
    std::array<unsigned char, 256> m_fold{};
};

} // namespace kelvo::dbase
