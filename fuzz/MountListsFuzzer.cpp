// A server's answer to a relay page's question for its mount points: every
// reader takes it or refuses it with a message, never more.
#include "broadcaster/streaming/relays/MountPointLists.h"
#include "platform/core/Error.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvo::MountPointLists;
    const QString answer =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    IcecastConsoleMounts(answer);
    for (auto* reader : {+[](const QString& text) { Icecast2Mounts(text); },
                         +[](const QString& text) { ParseOsvMounts(text); },
                         +[](const QString& text) { SteamcastMounts(text); }}) {
        try {
            reader(answer);
        } catch (const kelvo::Error&) {
        }
    }
    return 0;
}
