#pragma once

#include <QString>

namespace kelvo {

// What a studio engine asks of the broadcaster link.
class IBroadcasterLink
{
public:
    virtual ~IBroadcasterLink() = default;
    // Run once, by the main timer's first tick after the first activation.
    virtual void connectBroadcaster() = 0;
    // Right after a start; the duration is a time text ("hh:mm:ss").
    virtual void sendSongChange(const QString& artist, const QString& title, const QString& type,
                                const QString& durationText) = 0;
    virtual bool broadcasterOn() const = 0;
    // Shows the broadcaster's window; a failure is reported to the operator.
    virtual void showBroadcaster() = 0;
    // When the main window closes.
    virtual void release() = 0;
};

} // namespace kelvo
