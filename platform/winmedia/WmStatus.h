#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kelvo {

// Status reports of a push connection, numbered as the runtime numbers them.
enum WmStatus : int
{
    kWmStatusError = 0,
    kWmStatusOpened = 1,
    kWmStatusConnecting = 11,
    kWmStatusClosed = 12,
};

// Called on the sink's own thread.
using WmStatusCallback = std::function<void(int status, std::uint32_t hr)>;
// Asked for a login when the server wants one; false when there is none.
using WmCredentialCallback = std::function<bool(const QString& realm, const QString& site,
                                                QString& user, QString& password)>;

} // namespace kelvo
