// An INI file as a user or another program may have written it: every
// section and key is read in each type the programs ask for, and a rewrite
// must read back as the same sections, keys and values.
#include "platform/core/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Section name, then key=value pairs, of everything the reader offers.
QStringList contents(const kelvo::IniFile& ini)
{
    QStringList out;
    for (const QString& section : ini.sections()) {
        out << QLatin1Char('[') + section + QLatin1Char(']');
        for (const QString& key : ini.keys(section)) {
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
            out << key + QLatin1Char('=') + ini.readString(section, key);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kelvo::IniFile ini = kelvo::IniFile::fromBytes(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList read = contents(ini);
    const kelvo::IniFile again = kelvo::IniFile::fromBytes(ini.toBytes());
    if (contents(again) != read || again.toBytes() != ini.toBytes())
        std::abort();
    return 0;
}
