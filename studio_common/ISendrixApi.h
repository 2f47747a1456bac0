#pragma once

#include <QString>
#include <functional>

namespace kelvo {

// The studios' road to the broadcaster's automation object. Every call
// returns at once; its result arrives later on the main loop, so a slow or
// hung broadcaster never holds up a tick.
class ISendrixApi
{
public:
    using Result = std::function<void(bool ok, const QString& error)>;

    virtual ~ISendrixApi() = default;
    // Takes a reference on the automation object; the bus starts the
    // broadcaster when it is not running.
    virtual void create(Result done) = 0;
    virtual void songChange(const QString& songInfoText, Result done) = 0;
    virtual void setVisible(bool visible, Result done) = 0;
    // Gives the reference back; nothing is reported.
    virtual void release() = 0;
    // Called once when the broadcaster that took the reference leaves the
    // bus (it crashed or was killed); never after release(). An api that
    // cannot tell never calls it.
    virtual void whenGone(std::function<void()> gone) { (void)gone; }
};

} // namespace kelvo
