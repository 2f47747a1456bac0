#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// Whether the current user of the suite may start the database utility,
// from the rights the administration tool stores. The store is an INI file
// read only, never created: section "Software\Brannock\Kelvo\2.0" holds the
// markers "reg1", "reg4" ... "reg58" (the administration is in use) and "C2",
// the user's rights text scrambled byte by byte and written as hexadecimal
// digits. The second character of the rights text is this program's right.
// This keeps honest users out of a tool they were not given; it protects
// nothing from a user who can edit the file.
class RightsGate
{
public:
    static constexpr const char* kSection = "Software\\Brannock\\Kelvo\\2.0";
    // The key the administration tool scrambles with.
    static constexpr unsigned char kScrambleKey = 0xA5;

    explicit RightsGate(QString storePath);

    // True when the program may run: no store at all, a store without the
    // section or without any marker, or a rights text whose second
    // character is not "0". A store that cannot be read or parsed, a "C2"
    // that is not hexadecimal, and a rights text shorter than two characters
    // all deny.
    bool mayStart() const;

    // Each stored byte complemented, then combined with the key.
    static QByteArray unscramble(const QByteArray& stored, unsigned char key);

private:
    QString m_storePath;
};

} // namespace kelvo
