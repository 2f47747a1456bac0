#pragma once

#include <QString>

namespace kelvo {

class IConfigDoc;

// The outside services the broadcaster talks to, kept in the settings
// (section "Services" of "Qor") so that a station can point them elsewhere.
struct ServiceSettings
{
    QString directory;  // "Directory": the directory service's address
    QString live365Api; // "Live365Api": the Live365 API's address

    // Reads both, each defaulting to the service's own address, and writes
    // them back so that the settings file shows what is used.
    static ServiceSettings Load(IConfigDoc& section);

    // host[:port] of the directory address, where announcements are posted.
    QString directoryHost() const;
};

} // namespace kelvo
