#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <limits>

namespace kelvo {

// Numbers of one object whose stored value the setting cannot hold or use,
// or that lies outside what its settings window offers. Such a value is
// never cut to fit: the setting goes on with the value it had, the document
// tells the log, and the stored text is written back unchanged until the
// setting is given a value on purpose.
class KeptNumbers
{
public:
    // The stored number when it lies within [low, high]; otherwise value.
    // A text that is no number is the document's to report, as before.
    std::int64_t read(const IConfigDoc& section, const QString& key, std::int64_t value,
                      std::int64_t low, std::int64_t high);
    template <typename T> T read(const IConfigDoc& section, const QString& key, T value)
    {
        return static_cast<T>(read(section, key, value, std::numeric_limits<T>::min(),
                                   std::numeric_limits<T>::max()));
    }
    // The same for a number with a fraction; one that is no number at all
    // (nan) lies in no range.
    double readNumber(const IConfigDoc& section, const QString& key, double value, double low,
                      double high);
    // Writes the value, or the stored text while the setting still holds
    // the value used in its place.
    void write(IConfigDoc& section, const QString& key, std::int64_t value) const;
    void writeNumber(IConfigDoc& section, const QString& key, double value) const;
    // The setting was given a value on purpose: that value is written from
    // now on, also when it equals the one used in place of the stored text.
    void changed(const QString& key) { m_kept.remove(key); }

private:
    void keep(const IConfigDoc& section, const QString& key, const QString& text,
              const QString& range, const QString& usedInstead);
    // Whether the key's stored text is written instead of usedInstead.
    bool keeps(const QString& key, const QString& usedInstead) const;

    struct Kept
    {
        QString text;
        QString usedInstead;
    };
    QHash<QString, Kept> m_kept;
};

} // namespace kelvo
